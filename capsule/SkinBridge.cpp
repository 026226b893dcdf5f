#include "capsule/SkinBridge.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "app/Edition.h"
#include "outputs/Diag.h"
#include "timer/ClockText.h"

namespace tavi {

namespace {

constexpr const char* langKey = "capsule.lang";
// U+2212, the typographic minus the capsule shows.
constexpr const char* minusSign = "\u2212";

std::string langCode(const std::string& lang) { return lang == "en" ? "en" : "ko"; }

std::string boolText(bool on) { return on ? "true" : "false"; }

// The shortest text that reads back as the same double, always with a fractional part
// (1 is "1.0"), so the page sees the value the system holds.
std::string numberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  const bool plain = text.find_first_of(".e") == std::string::npos && text.find("inf") == std::string::npos &&
                     text.find("nan") == std::string::npos;
  if (plain) text += ".0";
  return text;
}

std::string signedText(long long value) {
  return (value > 0 ? "+" : minusSign) + std::to_string(std::llabs(value));
}

// Compact JSON, or nothing when a text in it is not valid UTF-8.
std::optional<std::string> compactJSON(const nlohmann::json& value) {
  try {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::string renderScript(const std::string& json) { return "tavi.render(" + json + ")"; }

nlohmann::json renderPayload(const Snapshot& snap, const std::optional<Cue>& cue) {
  nlohmann::json payload = {{"phase", std::string(rawValue(snap.phase))}, {"remain", snap.remain}};
  if (snap.end) payload["end"] = formatClockDisplay(*snap.end);
  if (snap.label) payload["label"] = *snap.label;
  if (cue) {
    payload["cue"] = std::string(rawValue(cue->kind));
    if (cue->kind == CueKind::changed && cue->delta)
      payload["delta"] = signedText(*cue->delta) + loc("분", " min");
  }
  if (snap.prevEnd && snap.end) {
    const auto minutes = std::llround((*snap.end - *snap.prevEnd) / 60.0);
    if (minutes != 0) payload["mark"] = signedText(minutes);
  }
  return payload;
}

// A number the page reported; anything else reads as 0.
double numberAt(const nlohmann::json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_number() ? it->get<double>() : 0;
}

}  // namespace

SkinBridge::SkinBridge(ScriptHost& page, SettingsStore& settings) : page_(page) { setLang(lang(settings)); }

std::string SkinBridge::lang(const SettingsStore& settings) {
  if (Edition::current().isGlobal()) return "en";
  return langCode(settings.string(langKey).value_or(EditionDefaults::capsuleLang()));
}

void SkinBridge::setLangSetting(SettingsStore& settings, const std::string& lang) {
  settings.set(langKey, langCode(lang));
}

void SkinBridge::setLang(const std::string& lang) {
  lastLang_ = "tavi.setLang&&tavi.setLang('" + langCode(lang) + "')";
  enqueue(*lastLang_);
}

void SkinBridge::setUnit(double unit) {
  unit_ = unit;
  page_.evaluate("window.tavi&&tavi.setUnit(" + numberText(unit) + ")");
}

void SkinBridge::receive(Snapshot snap, std::optional<Cue> cue) {
  nlohmann::json payload = renderPayload(snap, cue);
  const auto full = compactJSON(payload);
  if (!full) return;
  payload.erase("cue");
  // The quiet form is what a reloaded page gets back: the state without the moment's effect.
  if (const auto quiet = compactJSON(payload)) lastQuiet_ = renderScript(*quiet);
  enqueue(renderScript(*full));
}

void SkinBridge::music(const std::string& state) {
  lastMusic_ = "tavi.music&&tavi.music('" + state + "')";
  enqueue(*lastMusic_);
}

void SkinBridge::song(const std::string& title) {
  // The title travels as a JSON string, so no text in it can end the literal early.
  if (const auto json = compactJSON(nlohmann::json::array({title})))
    enqueue("tavi.song&&tavi.song(" + *json + "[0])");
}

void SkinBridge::setMini(bool mini) {
  lastMini_ = "tavi.mini&&tavi.mini(" + boolText(mini) + ")";
  enqueue(*lastMini_);
}

void SkinBridge::setVolume(int volume) {
  lastVolume_ = "tavi.setVolume&&tavi.setVolume(" + std::to_string(std::clamp(volume, 0, 100)) + ")";
  enqueue(*lastVolume_);
}

void SkinBridge::setHover(bool on) { sendDirect("tavi.hover&&tavi.hover(" + boolText(on) + ")"); }

void SkinBridge::pointer(double x, double y) {
  const Point rounded{std::round(x), std::round(y)};
  if (rounded == lastPointer_) return;
  lastPointer_ = rounded;
  sendDirect("tavi.pointer&&tavi.pointer(" + numberText(rounded.x) + "," + numberText(rounded.y) + ")");
}

void SkinBridge::slide(bool on) { sendDirect("tavi.slide&&tavi.slide(" + boolText(on) + ")"); }

void SkinBridge::hit(double x, double y, std::function<void(std::string)> done) {
  if (!ready_) {
    done("");
    return;
  }
  page_.evaluateForText("tavi.hit(" + numberText(x) + "," + numberText(y) + ")", std::move(done));
}

void SkinBridge::handleMessage(const nlohmann::json& body) {
  if (!body.is_object()) return;
  const auto type = body.find("type");
  if (type == body.end() || !type->is_string()) return;
  if (*type == "ready")
    becomeReady();
  else if (*type == "rect")
    readRect(body);
}

void SkinBridge::webProcessTerminated() {
  Diag::log("캡슐 웹 프로세스 종료 → 다시 불러옴");
  ready_ = false;
  pending_ = replayList();
  page_.reload();
}

void SkinBridge::enqueue(std::string script) {
  if (ready_)
    page_.evaluate(script);
  else
    pending_.push_back(std::move(script));
}

void SkinBridge::sendDirect(const std::string& script) {
  if (ready_) page_.evaluate(script);
}

std::vector<std::string> SkinBridge::replayList() const {
  std::vector<std::string> list;
  for (const auto* last : {&lastLang_, &lastVolume_, &lastQuiet_, &lastMusic_, &lastMini_})
    if (*last) list.push_back(**last);
  return list;
}

void SkinBridge::becomeReady() {
  ready_ = true;
  page_.evaluate("tavi.setUnit(" + numberText(unit_) + ")");
  if (everReady_) {
    const auto replay = replayList();
    pending_.insert(pending_.end(), replay.begin(), replay.end());
  }
  everReady_ = true;
  for (const auto& script : std::exchange(pending_, {})) page_.evaluate(script);
}

void SkinBridge::readRect(const nlohmann::json& body) {
  if (!onRect) return;
  const auto mini = body.find("mini");
  SkinRect rect{
      .cap = {numberAt(body, "w"), numberAt(body, "h")},
      .hover = {numberAt(body, "hw"), numberAt(body, "hh")},
      .bar = {numberAt(body, "bw"), numberAt(body, "bh")},
      .mini = mini != body.end() && mini->is_boolean() && mini->get<bool>(),
      .vol = {.pill = {numberAt(body, "vx"), numberAt(body, "vy"), numberAt(body, "vw"), numberAt(body, "vh")},
              .trackX = numberAt(body, "tx"),
              .trackW = numberAt(body, "tw")},
  };
  if (const double side = numberAt(body, "aw"); side > 0) {
    const double y = numberAt(body, "ay");
    rect.adj = {{numberAt(body, "ax"), y, side, side}, {numberAt(body, "bx"), y, side, side}};
  }
  onRect(rect);
}

}  // namespace tavi
