/*
 * Turns player commands into short scripts for a web page and the page's JSON messages back into
 * callbacks and panel moves. Commands go through call(), which queues the script and loads the
 * page on first use, while currentPosition() asks the page directly. Delayed tasks and message
 * handlers share lastState_, wantPlaying_ and lastLoad_, so a task decides by their values when it
 * runs. An object must come from create(), because the callbacks and timers find it through weak
 * pointers.
 */
#include "music/YouTubePlayerWindow.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/Edition.h"
#include "base/SettingsCatalogue.h"
#include "base/WebAddress.h"
#include "music/PlayerPageHTML.h"
#include "outputs/Diag.h"
#include "web/ScriptLiteral.h"

namespace tavi {

namespace {

constexpr const char* playScript = "p&&p.playVideo()";
constexpr const char* positionScript =
    "p&&p.getCurrentTime?[p.getCurrentTime(),(p.getPlaylistIndex?p.getPlaylistIndex():0)]:[0,0]";
// How much of a script the diagnostic line of a call shows.
constexpr std::size_t loggedLength = 80;

std::string flag(bool on) { return on ? "true" : "false"; }

// The first `count` characters of UTF-8 text, never cutting one in two.
std::string prefix(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t chars = 0; end < text.size() && chars < count; ++chars) {
    // Takes one byte, then its continuation bytes (10xxxxxx): with "é" (C3 A9) and a count of 1,
    // end stops at 2, not 1.
    do ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
  }
  return std::string(text.substr(0, end));
}

// Whole seconds; 0 for a negative or unreadable start.
std::string wholeSeconds(double start) {
  if (!std::isfinite(start) || start <= 0) return "0";
  // The largest double has 309 digits in this format, so 400 is enough. trunc() is needed because
  // %.0f rounds: 83.9 would print as 84 instead of 83.
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", std::trunc(start));
  return digits;
}

// A template because Load is a private type of the class, which a free function cannot name. A
// start of 83.9 and an index of -1 end the script in "83, 0)".
template <typename Load>
std::string loadScript(const Load& load) {
  return "load(" + ScriptLiteral::text(load.videoID) + ", " +
         (load.list ? ScriptLiteral::text(*load.list) : "null") + ", " + wholeSeconds(load.start) + ", " +
         std::to_string(std::max(load.index, 0)) + ")";
}

// A number the page sent, truncated; 0 when it is absent or not a number.
int integerOf(const nlohmann::json* value) {
  if (!value || !value->is_number()) return 0;
  // Clamped before the cast, because converting a double outside int's range is undefined; 1e12
  // becomes INT_MAX.
  return static_cast<int>(std::clamp(std::trunc(value->get<double>()), double(INT_MIN), double(INT_MAX)));
}

// Seconds and playlist index from the page's [seconds, index]; (0, 0) for anything else.
std::pair<double, int> positionOf(const nlohmann::json& result) {
  if (!result.is_array() || !std::ranges::all_of(result, [](const nlohmann::json& n) { return n.is_number(); }))
    return {0, 0};
  const double seconds = result.empty() ? 0 : result[0].get<double>();
  const int index = result.size() > 1 ? std::max(integerOf(&result[1]), 0) : 0;
  return {seconds, index};
}

YouTubePlayerWindow::Placement storedPlacement(const SettingsStore& settings) {
  return placementFromRaw(SettingsCatalogue::playerPlacement().stored(settings).value.get<std::string>())
      .value_or(YouTubePlayerWindow::Placement::minimized);
}

}  // namespace

// The catalogue lists the placements in the order of the cases.
std::string_view rawValue(YouTubePlayerWindow::Placement placement) {
  return SettingsCatalogue::playerPlacement().raw(static_cast<std::size_t>(placement));
}

std::optional<YouTubePlayerWindow::Placement> placementFromRaw(std::string_view raw) {
  for (auto placement : {YouTubePlayerWindow::Placement::minimized, YouTubePlayerWindow::Placement::corner})
    if (rawValue(placement) == raw) return placement;
  return std::nullopt;
}

YouTubePlayerWindow::Options YouTubePlayerWindow::Options::defaults() {
  const std::string host = WebAddress::youTubeHost();
  // A test server stands in for the page's own site too: a page from https may not load the
  // server's script over http.
  const std::string origin =
      WebAddress::isLoopback(host) ? WebAddress::url(host, "/") : Edition::current().youTubeOrigin();
  return {WebAddress::url(host, "/iframe_api"), origin, origin};
}

std::shared_ptr<YouTubePlayerWindow> YouTubePlayerWindow::create(std::unique_ptr<ScriptHost> page,
                                                                 std::unique_ptr<PlayerPanel> panel,
                                                                 DisplayList& displays, Scheduler& scheduler,
                                                                 SettingsStore& settings, Options options) {
  std::shared_ptr<YouTubePlayerWindow> player(new YouTubePlayerWindow(
      std::move(page), std::move(panel), displays, scheduler, settings, std::move(options)));
  // Must wait until the shared_ptr exists: in the constructor weak_from_this() is still empty, and
  // every lock() on it would fail.
  player->installCallbacks();
  return player;
}

// Members are initialised in the header's order: html_ reads options_ and queue_ takes *page_, so
// each must stay declared after the one it uses.
YouTubePlayerWindow::YouTubePlayerWindow(std::unique_ptr<ScriptHost> page, std::unique_ptr<PlayerPanel> panel,
                                         DisplayList& displays, Scheduler& scheduler, SettingsStore& settings,
                                         Options options)
    : page_(std::move(page)),
      panel_(std::move(panel)),
      displays_(displays),
      scheduler_(scheduler),
      settings_(settings),
      options_(std::move(options)),
      html_(playerPageHTML(options_.apiScriptURL, options_.origin)),
      placement_(storedPlacement(settings)),
      queue_(*page_) {}

// The page belongs to this object, so capturing a shared pointer would close a cycle and keep both
// alive for good.
void YouTubePlayerWindow::installCallbacks() {
  page_->onMessage = [weak = weak_from_this()](const nlohmann::json& body) {
    if (const auto self = weak.lock()) self->received(body);
  };
  page_->onTerminated = [weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->terminated();
  };
}

void YouTubePlayerWindow::loadPage() {
  // Means that a load was asked for, not that it finished; calls made meanwhile are queued without
  // starting another.
  pageLoaded_ = true;
  page_->loadHTML(html_, options_.baseURL);
}

Scheduler::TaskID YouTubePlayerWindow::later(double seconds, std::function<void(YouTubePlayerWindow&)> task) {
  return scheduler_.after(seconds, [weak = weak_from_this(), task = std::move(task)] {
    if (const auto self = weak.lock()) task(*self);
  });
}

void YouTubePlayerWindow::call(const std::string& script) {
  Diag::log("call " + prefix(script, loggedLength) + " ready=" + flag(queue_.ready()) +
            " visible=" + flag(panel_->isVisible()) + " mini=" + flag(panel_->isMinimized()));
  queue_.send(script);
  if (queue_.ready()) return;
  // The page (a web process, YouTube's script) comes with the first call: without YouTube music
  // it costs nothing and nothing is fetched.
  if (!pageLoaded_) loadPage();
}

// lastLoad_ is what terminated() replays. Raising loads_ makes keepPlace() drop a position asked
// for during the previous load.
void YouTubePlayerWindow::load(const std::string& videoID, const std::optional<std::string>& list, double start,
                               int index) {
  lastLoad_ = Load{videoID, list, start, index};
  ++loads_;
  const std::string script = loadScript(*lastLoad_);
  // Only the newest load survives a page that is still loading.
  queue_.discardHeld([](const std::string& s) { return s.starts_with("load("); });
  // Comes after the discard, which would otherwise match this script too and drop it while the
  // page is loading.
  call(script);
}

void YouTubePlayerWindow::play() {
  wantPlaying_ = true;
  rescues_ = 0;
  stayVisible_ = false;
  if (!panel_->isVisible() && !panel_->isMinimized()) {
    place();
    panel_->orderFront();
  }
  call(playScript);
  // A set placeCheck_ means the repeating check already runs; a second chain would ask for the
  // position twice per interval.
  if (!placeCheck_) keepPlace();
  if (playCheck_) scheduler_.cancel(*playCheck_);
  // A minimized panel may keep the page from starting; bring it back and ask again.
  playCheck_ = later(playCheckDelay, [](YouTubePlayerWindow& self) {
    self.playCheck_.reset();
    if (self.lastState_ == 1 || !self.panel_->isMinimized()) return;
    self.panel_->restore();
    self.call(playScript);
  });
}

void YouTubePlayerWindow::keepPlace() {
  placeCheck_ = later(placeEvery, [](YouTubePlayerWindow& self) {
    self.placeCheck_.reset();
    // Returning here ends the chain after pause(); with placeCheck_ empty, the next play() starts
    // it again.
    if (!self.wantPlaying_) return;
    if (self.lastState_ == 1 && self.queue_.ready()) {
      self.currentPosition([weak = self.weak_from_this(), load = self.loads_](double seconds, int index) {
        const auto owner = weak.lock();
        // An answer asked for under load 3 is dropped once loads_ is 4, so an old video's place
        // cannot become the new one's start. Zero is dropped too, so a start of 90 survives a
        // [0,0] answer.
        if (!owner || owner->loads_ != load || !owner->lastLoad_ || !std::isfinite(seconds) || seconds <= 0) return;
        owner->lastLoad_->start = seconds;
        owner->lastLoad_->index = index;
      });
    }
    self.keepPlace();
  });
}

void YouTubePlayerWindow::pause() {
  // Cleared before the page is told, so that the pause it reports is not taken for one that
  // rescue() should undo.
  wantPlaying_ = false;
  call("p&&p.pauseVideo()");
}

void YouTubePlayerWindow::next() { call("p&&p.nextVideo()"); }

void YouTubePlayerWindow::playAt(int index) { call("p&&p.playVideoAt(" + std::to_string(index) + ")"); }

void YouTubePlayerWindow::seek(double seconds) { call("p&&p.seekTo(" + ScriptLiteral::decimal(seconds) + ", true)"); }

void YouTubePlayerWindow::setVolume(int volume) { call("p&&p.setVolume(" + std::to_string(volume) + ")"); }

void YouTubePlayerWindow::currentPosition(std::function<void(double seconds, int index)> done) {
  // Goes past queue_, so asking for the position neither waits for the page to be ready nor starts
  // loading it.
  page_->evaluateForJSON(positionScript, [done = std::move(done)](const nlohmann::json& result) {
    const auto [seconds, index] = positionOf(result);
    done(seconds, index);
  });
}

// reloading_ blocks a second reload for 8 seconds or until apiLoaded(). The retry after "apifail"
// comes 10 seconds later, when the guard of the reload that failed has run out.
void YouTubePlayerWindow::reloadIfNeeded() {
  if (queue_.ready() || reloading_) return;
  reloading_ = true;
  Diag::log("플레이어 페이지 다시 불러오기");
  loadPage();
  later(reloadGuard, [](YouTubePlayerWindow& self) { self.reloading_ = false; });
}

void YouTubePlayerWindow::setPlacement(Placement placement) {
  placement_ = placement;
  settings_.set(SettingsCatalogue::playerPlacement().key, std::string(rawValue(placement)));
  place();
}

void YouTubePlayerWindow::received(const nlohmann::json& body) {
  if (!body.is_object()) return;
  const auto type = body.find("t");
  if (type == body.end() || !type->is_string()) return;
  const auto found = body.find("v");
  const nlohmann::json* value = found == body.end() ? nullptr : &*found;
  const std::string t = type->get<std::string>();
  Diag::log("player " + Diag::name(t) + " " + (value ? Diag::json(*value) : ""));

  if (t == "api") {
    apiLoaded();
  } else if (t == "apifail") {
    Diag::log("유튜브 스크립트 못 받음 → 10초 뒤 다시");
    later(scriptRetryDelay, [](YouTubePlayerWindow& self) { self.reloadIfNeeded(); });
  } else if (t == "ready") {
    if (onReady) onReady(integerOf(value));
  } else if (t == "state") {
    stateChanged(integerOf(value));
  } else if (t == "video") {
    if (value && value->is_string() && onVideo) onVideo(value->get<std::string>());
  } else if (t == "nolist") {
    if (onNoList) onNoList();
  } else if (t == "error") {
    if (onError) onError(integerOf(value));
  }
}

void YouTubePlayerWindow::apiLoaded() {
  reloading_ = false;
  queue_.pageReady();
}

// The states are YouTube's codes: 1 is playing, 2 is paused.
void YouTubePlayerWindow::stateChanged(int state) {
  lastState_ = state;
  const bool minimizing = placement_ == Placement::minimized;
  if (state == 1 && minimizing && !stayVisible_ && panel_->isVisible() && !panel_->isMinimized()) {
    later(minimizeDelay, [](YouTubePlayerWindow& self) {
      // Checked again because two seconds have passed: a pause, a new placement or a second rescue
      // may have come in between.
      if (self.lastState_ == 1 && self.placement_ == Placement::minimized && !self.stayVisible_)
        self.panel_->minimize();
    });
  } else if (state == 2 && wantPlaying_ && minimizing && panel_->isMinimized()) {
    rescue();
  }
  if (onState) onState(state);
}

// Playback paused by itself after the panel was minimized: the page was throttled.
void YouTubePlayerWindow::rescue() {
  ++rescues_;
  Diag::log("최소화 뒤 저절로 멈춤 → 꺼내서 다시 재생 (" + std::to_string(rescues_) + "번째)");
  // The first rescue since play() lets the panel be minimized again once the video plays; from the
  // second on it is left up until the next play().
  if (rescues_ > 1) stayVisible_ = true;
  panel_->restore();
  panel_->orderFront();
  call(playScript);
}

void YouTubePlayerWindow::terminated() {
  Diag::log("플레이어 웹 프로세스 종료 → 다시 불러옴");
  // Only the last load is replayed on the new page, from the place last noted.
  std::vector<std::string> replay;
  if (lastLoad_) {
    replay.push_back(loadScript(*lastLoad_));
    Diag::log("replay " + prefix(replay.back(), loggedLength));
  }
  // Done before loadPage(), so the load is already waiting when the new page reports its script.
  queue_.pageLost(std::move(replay));
  loadPage();
  if (onError) onError(-2);
}

void YouTubePlayerWindow::place() {
  const std::vector<DisplayInfo> list = displays_.displays();
  auto screen = std::ranges::find_if(list, &DisplayInfo::builtIn);
  // Without a built-in screen the primary one is used, then the first listed; with none at all the
  // panel is left as it is.
  if (screen == list.end()) screen = std::ranges::find_if(list, &DisplayInfo::primary);
  if (screen == list.end()) screen = list.begin();
  if (screen == list.end()) return;

  const Size frame = panel_->frameSize(size);
  const Rect& area = screen->workarea;
  // An area ending at (1920, 1040) and a 356 by 230 frame put the panel at x = 1552 and y = 798.
  panel_->setFrame({area.maxX() - frame.width - margin, area.maxY() - frame.height - margin, frame.width, frame.height});
  if (placement_ != Placement::corner) return;
  if (panel_->isMinimized()) panel_->restore();
  panel_->orderFront();
}

}  // namespace tavi
