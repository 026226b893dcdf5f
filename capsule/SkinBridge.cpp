/*
 * Turns changes in the program's state into JavaScript calls on the skin page, and the page's
 * messages into geometry for `onRect`. State that must survive a reload is kept as the finished
 * script in a `last…_` field and sent through `queue_`; `replayList` collects those fields when
 * the page comes back. Hover, pointer and slide are momentary, so they go out through
 * `sendIfReady` and are not kept. The unit takes neither way: it is evaluated directly, and again
 * whenever the page reports ready.
 */
#include "capsule/SkinBridge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/Edition.h"
#include "base/SettingsCatalogue.h"
#include "outputs/Diag.h"
#include "timer/ClockText.h"
#include "web/ScriptLiteral.h"

namespace tavi {

namespace {

// U+2212, the typographic minus the capsule shows.
constexpr const char* minusSign = "\u2212";

// Whatever is not "en" becomes "ko", so one of two fixed words reaches the settings and the quoted
// script text.
std::string langCode(const std::string& lang) { return lang == "en" ? "en" : "ko"; }

std::string boolText(bool on) { return on ? "true" : "false"; }

// The sign is chosen from the value and the digits from its absolute value, so std::to_string adds
// no hyphen of its own: 5 gives "+5", -5 gives U+2212 followed by 5.
std::string signedText(long long value) {
  return (value > 0 ? "+" : minusSign) + std::to_string(std::llabs(value));
}

std::string renderScript(const std::string& json) { return "tavi.render(" + json + ")"; }

// Values that are not set are left out of the object instead of being sent as null.
nlohmann::json renderPayload(const Snapshot& snap, const std::optional<Cue>& cue) {
  nlohmann::json payload = {{"phase", std::string(rawValue(snap.phase))}, {"remain", snap.remain}};
  if (snap.end) payload["end"] = formatClockDisplay(*snap.end);
  if (snap.label) payload["label"] = *snap.label;
  if (cue) {
    payload["cue"] = std::string(rawValue(cue->kind));
    // A delta is sent only along with a `changed` cue.
    if (cue->kind == CueKind::changed && cue->delta)
      payload["delta"] = signedText(*cue->delta) + loc("분", " min");
  }
  if (snap.prevEnd && snap.end) {
    // The shift of the end in whole minutes: 300 seconds later gives "+5", while 20 seconds rounds
    // to 0 and gives no mark.
    const auto minutes = std::llround((*snap.end - *snap.prevEnd) / 60.0);
    if (minutes != 0) payload["mark"] = signedText(minutes);
  }
  return payload;
}

// A page length beyond any display: larger values are a page gone wrong, and sizing the panel
// from them overflows the window system's coordinates.
constexpr double maxLength = 10000;

// A number the page reported, kept within 0 ... maxLength; anything else reads as 0.
double numberAt(const nlohmann::json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_number()) return 0;
  const double value = it->get<double>();
  // The finite test comes first because std::clamp does not catch NaN. A reported -3 becomes 0 and
  // 25000 becomes 10000.
  return std::isfinite(value) ? std::clamp(value, 0.0, maxLength) : 0;
}

}  // namespace

SkinBridge::SkinBridge(ScriptHost& page, SettingsStore& settings) : page_(page), queue_(page) { setLang(lang(settings)); }

// The global edition answers "en" without looking at the stored setting.
std::string SkinBridge::lang(const SettingsStore& settings) {
  if (Edition::current().isGlobal()) return "en";
  return SettingsCatalogue::capsuleLang().stored(settings).value.get<std::string>();
}

void SkinBridge::setLangSetting(SettingsStore& settings, const std::string& lang) {
  settings.set(SettingsCatalogue::capsuleLang().key, langCode(lang));
}

// The `tavi.setLang&&` test makes the script do nothing on a page that lacks the function; most
// other calls here are built the same way.
void SkinBridge::setLang(const std::string& lang) {
  lastLang_ = "tavi.setLang&&tavi.setLang('" + langCode(lang) + "')";
  queue_.send(*lastLang_);
}

// This bypasses the queue, so the script may run before the page has defined `tavi`; the
// `window.tavi&&` test covers that, and `becomeReady` sends the remembered unit again.
void SkinBridge::setUnit(double unit) {
  unit_ = unit;
  page_.evaluate("window.tavi&&tavi.setUnit(" + ScriptLiteral::decimal(unit) + ")");
}

void SkinBridge::receive(Snapshot snap, std::optional<Cue> cue) {
  nlohmann::json payload = renderPayload(snap, cue);
  const auto full = ScriptLiteral::json(payload);
  // A payload that cannot be written as JSON stops here, before `lastQuiet_` changes, so a reload
  // still brings back the last state that could be sent.
  if (!full) return;
  payload.erase("cue");
  // The quiet form is what a reloaded page gets back: the state without the moment's effect.
  if (const auto quiet = ScriptLiteral::json(payload)) lastQuiet_ = renderScript(*quiet);
  queue_.send(renderScript(*full));
}

void SkinBridge::music(const std::string& state) {
  lastMusic_ = "tavi.music&&tavi.music('" + state + "')";
  // Forgetting the song keeps a reload from bringing back a title after the music was switched
  // off.
  if (state == "off") lastSong_.reset();
  queue_.send(*lastMusic_);
}

void SkinBridge::song(const std::string& title) {
  // The title travels as a JSON string, so no text in it can end the literal early.
  const auto json = ScriptLiteral::json(nlohmann::json::array({title}));
  if (!json) return;
  // The title is wrapped in a one-element array and the script takes it out again: abc becomes
  // `tavi.song(["abc"][0])`.
  lastSong_ = "tavi.song&&tavi.song(" + *json + "[0])";
  queue_.send(*lastSong_);
}

void SkinBridge::setMini(bool mini) {
  lastMini_ = "tavi.mini&&tavi.mini(" + boolText(mini) + ")";
  queue_.send(*lastMini_);
}

void SkinBridge::setVolume(int volume) {
  lastVolume_ = "tavi.setVolume&&tavi.setVolume(" + std::to_string(std::clamp(volume, 0, 100)) + ")";
  queue_.send(*lastVolume_);
}

void SkinBridge::setHover(bool on) { queue_.sendIfReady("tavi.hover&&tavi.hover(" + boolText(on) + ")"); }

void SkinBridge::pointer(double x, double y) {
  const Point rounded{std::round(x), std::round(y)};
  // Moves within the same whole point send no script: x going from 12.3 to 12.4 is 12 both times.
  if (rounded == lastPointer_) return;
  lastPointer_ = rounded;
  queue_.sendIfReady("tavi.pointer&&tavi.pointer(" + ScriptLiteral::decimal(rounded.x) + "," + ScriptLiteral::decimal(rounded.y) + ")");
}

void SkinBridge::slide(bool on) { queue_.sendIfReady("tavi.slide&&tavi.slide(" + boolText(on) + ")"); }

// `done` runs at once with "" while the page is not ready, and otherwise when the page has
// answered. An answer that is not a text also gives "".
void SkinBridge::hit(double x, double y, std::function<void(std::string)> done) {
  if (!queue_.ready()) {
    done("");
    return;
  }
  page_.evaluateForJSON("tavi.hit(" + ScriptLiteral::decimal(x) + "," + ScriptLiteral::decimal(y) + ")",
                        [done = std::move(done)](const nlohmann::json& name) {
                          done(name.is_string() ? name.get<std::string>() : "");
                        });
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
  // The queue learns of the loss before the reload is asked for, so the new page's ready message
  // cannot find it in its old state.
  queue_.pageLost(replayList());
  page_.reload();
}

// Kinds that were not set yet, or a song cleared by `music("off")`, are skipped. The unit is
// missing here because `becomeReady` sends it itself.
std::vector<std::string> SkinBridge::replayList() const {
  std::vector<std::string> list;
  for (const auto* last : {&lastLang_, &lastVolume_, &lastQuiet_, &lastMusic_, &lastSong_, &lastMini_})
    if (*last) list.push_back(**last);
  return list;
}

void SkinBridge::becomeReady() {
  // The unit goes first, so the scripts the queue releases next are drawn at the right size. On
  // the first ready message the replay list is empty, as the queue still holds what was sent so
  // far.
  page_.evaluate("tavi.setUnit(" + ScriptLiteral::decimal(unit_) + ")");
  // A page that comes back (reloaded) gets the last state again.
  queue_.pageReady(queue_.everReady() ? replayList() : std::vector<std::string>{});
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
  // Two squares that share their side and their y. With aw 24, ay 6, ax 100 and bx 130 they are
  // {100, 6, 24, 24} and {130, 6, 24, 24}; a missing or zero aw leaves `adj` empty.
  if (const double side = numberAt(body, "aw"); side > 0) {
    const double y = numberAt(body, "ay");
    rect.adj = {{numberAt(body, "ax"), y, side, side}, {numberAt(body, "bx"), y, side, side}};
  }
  onRect(rect);
}

}  // namespace tavi
