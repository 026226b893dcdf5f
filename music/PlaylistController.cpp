/*
 * Turns timer cues, player reports, user actions and clock time into play, pause and volume orders
 * for one player. receive() notes the practice phase and starts or ends the music, update()
 * computes the level from the time that has passed, and the player's callbacks say when a load is
 * ready, failed or moved to another video. A start that comes before the player is ready is kept
 * in playWhenReady_ and carried out by didBecomeReady(). Ramps are stored as a start time and
 * level, so late or missed steps do no harm.
 */
#include "music/PlaylistController.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "base/Edition.h"
#include "base/SettingsCatalogue.h"

namespace tavi {

namespace {
// Read only when the catalogue's own volume key holds no integer; new values are written under the
// catalogue's key.
constexpr std::string_view olderVolumeKey = "music.volume";
constexpr std::string_view videoKey = "music.video";
constexpr std::string_view listKey = "music.list";
constexpr std::string_view titleKey = "music.title";
// Broken playlist entries skipped in a row before the error is shown.
constexpr int maxSkips = 5;

// Clamps while the value is still 64 bits wide, so a stored 5000000000 becomes 100 instead of
// being cut down to some other int.
int clampLevel(std::int64_t level) { return static_cast<int>(std::clamp<std::int64_t>(level, 0, 100)); }

// How far a ramp of `duration` seconds has come, 0...1. A clock set back reads as not begun
// rather than as a ramp running backwards past its ends.
double progress(double elapsed, double duration) { return std::clamp(elapsed / duration, 0.0, 1.0); }

// Bends a linear 0...1 so that quiet levels last longer: a quarter of the way gives 0.25^1.5 =
// 0.125. A negative p would give NaN, so callers keep it at 0 or above.
double curve(double p) { return std::pow(p, PlaylistController::fadeCurve); }

// Codes that errorText() words as trouble with one video, so the next playlist entry may still
// play.
bool skippable(int code) { return code == 5 || code == 100 || code == 101 || code == 150; }

// Removing matters as much as storing: a list or title left from the previous link would be read
// back beside the new video at the next launch.
void storeOrRemove(SettingsStore& settings, std::string_view key, const std::optional<std::string>& value) {
  if (value)
    settings.set(key, *value);
  else
    settings.remove(key);
}

// Calls `method` on the controller while it still exists.
template <class... Args>
std::function<void(Args...)> weakly(std::weak_ptr<PlaylistController> weak,
                                    void (PlaylistController::*method)(Args...)) {
  // The controller owns the player and the player holds these callbacks, so a strong pointer here
  // would keep both alive for good. The lock also keeps the controller alive until the method
  // returns.
  return [weak, method](Args... args) {
    if (auto self = weak.lock()) (self.get()->*method)(args...);
  };
}

std::string noLinkText() { return loc("아직 플리 주소가 없어요", "No playlist link yet"); }

std::string readyText(int count) {
  // A single video reports a count of 0 and gets the plain text.
  if (count < 1) return loc("준비됐어요", "Ready");
  const std::string n = std::to_string(count);
  return loc("준비됐어요 · 재생목록 " + n + "곡", "Ready · " + n + " songs in playlist");
}

std::string errorText(int code) {
  switch (code) {
    case 2:
      return loc("주소가 잘못됐어요. 유튜브에서 주소를 다시 복사해 주세요",
                 "The link looks wrong. Copy it from YouTube again");
    case 5:
      return loc("이 영상은 지금 틀 수 없어요. 다른 주소를 넣어 주세요 (오류 5)",
                 "This video can't play right now. Paste another link (error 5)");
    case 100:
      return loc("없거나 비공개인 영상이에요. 다른 주소를 넣어 주세요",
                 "This video doesn't exist or is private. Paste another link");
    case 101:
    case 150:
      return loc("이 영상은 앱에서 틀 수 없어요. 영상 주인이 막았거나 없는 영상이에요. 다른 주소를 넣어 주세요",
                 "This video can't play in the app. The owner blocked it or it no longer exists. Paste another "
                 "link");
    case 153:
      return loc("유튜브가 앱 재생을 막았어요 (오류 153). 조작 창 맨 아래 \"개선 의견 보내기\"로 알려 주세요",
                 "YouTube blocked playback in the app (error 153). Let us know with \"Send feedback\" at the "
                 "bottom of the " +
                     Edition::current().appName() + " window");
    // Reported when the back end went down; errored() treats it as a restart and not as a fault of
    // the link.
    case -2:
      return loc("음악 창이 멈춰서 다시 켜는 중이에요", "The music window stopped. Restarting it…");
    default: {
      const std::string n = std::to_string(code);
      return loc("음악을 틀 수 없어요 (오류 " + n + ")", "Can't play the music (error " + n + ")");
    }
  }
}
}  // namespace

std::shared_ptr<PlaylistController> PlaylistController::create(std::shared_ptr<Clock> clock,
                                                               std::shared_ptr<MusicPlayer> player,
                                                               SettingsStore& settings) {
  // weak_from_this() gives nothing until a shared_ptr owns the object, so the callbacks can't be
  // installed in the constructor. They go in before the load so that none of its reports is
  // missed.
  std::shared_ptr<PlaylistController> controller(
      new PlaylistController(std::move(clock), std::move(player), settings));
  controller->installCallbacks();
  controller->loadCurrent();
  return controller;
}

PlaylistController::PlaylistController(std::shared_ptr<Clock> clock, std::shared_ptr<MusicPlayer> player,
                                       SettingsStore& settings)
    : clock_(std::move(clock)), player_(std::move(player)), settings_(settings), status_(noLinkText()) {
  enabled_ = SettingsCatalogue::musicOn().stored(settings_).value.get<bool>();
  auto volume = settings_.integer(SettingsCatalogue::musicVolume().key);
  if (!volume) volume = settings_.integer(olderVolumeKey);
  defaultVolume_ = baseVolume_ = volume ? clampLevel(*volume) : SettingsCatalogue::musicVolume().defaultChoice().value.get<int>();
  videoID_ = settings_.string(videoKey);
  listID_ = settings_.string(listKey);
  title_ = settings_.string(titleKey);
  currentVideo_ = videoID_;
  // Seeds the title cache, so showing the stored video needs no fetch.
  if (videoID_ && title_) titles_[*videoID_] = *title_;
}

void PlaylistController::installCallbacks() {
  const auto weak = weak_from_this();
  player_->onReady = weakly(weak, &PlaylistController::didBecomeReady);
  player_->onState = weakly(weak, &PlaylistController::stateChanged);
  player_->onError = weakly(weak, &PlaylistController::errored);
  player_->onVideo = weakly(weak, &PlaylistController::videoChanged);
  player_->onNoList = weakly(weak, &PlaylistController::listFailed);
}

std::optional<std::string> PlaylistController::thingToLoad() const {
  // Once a selection is installed its answer is final: none means nothing to load, with no fall
  // back to the stored video. An empty videoID_ still counts as something, since a playlist-only
  // link has one.
  return selection ? selection() : videoID_;
}

// The playlist when there is one, else the video; an empty identifier names nothing.
std::optional<std::string> PlaylistController::positionKey() const {
  for (const auto* id : {&listID_, &videoID_})
    if (*id && !(*id)->empty()) return "music.pos." + **id;
  return std::nullopt;
}

bool PlaylistController::running() const { return snap_.phase == Phase::run; }

void PlaylistController::loadCurrent() {
  const auto thing = thingToLoad();
  if (!thing) return;
  // needsUpdate() reads ready_ and loadStartedAt_, so both are set before becameBusy() tells the
  // listener there is work.
  ready_ = false;
  loadStartedAt_ = clock_->now();
  becameBusy();
  setStatus(loc("불러오는 중이에요", "Loading…"), MusicStatusKind::loading);
  double start = 0;
  int index = 0;
  if (const auto key = positionKey()) {
    const double stored = settings_.number(*key).value_or(0);
    // A stored position that is not finite or not positive means the beginning, and the index is
    // brought into int range before the cast.
    if (std::isfinite(stored) && stored > 0) start = stored;
    index = static_cast<int>(std::clamp<std::int64_t>(settings_.integer(*key + ".idx").value_or(0), 0, INT_MAX));
  }
  player_->load(*thing, listID_, start, index);
}

void PlaylistController::start() {
  if (!ready_) {
    playWhenLoaded();
    return;
  }
  // A start while music still plays, for example during the closing fade, goes on from the present
  // level: at 40 with a base of 60 it fades in from 40. At 80 it drops to 60 and needs no fade-in.
  // lastVolume_ may be -1, hence the max.
  const int current = playing_ ? std::min(std::max(lastVolume_, 0), baseVolume_) : 0;
  finishStart_.reset();
  fading_ = false;
  restoreFrom_.reset();
  fadeIn_.reset();
  if (current < baseVolume_) fadeIn_ = Ramp{clock_->now(), current};
  beginPlaying(current);
  // For a playlist-only link currentVideo_ stays empty until the player reports a video, so the
  // stored title stands in.
  if (currentVideo_ && !currentVideo_->empty())
    showTitle(*currentVideo_);
  else if (title_ && !title_->empty())
    showSong(*title_);
}

void PlaylistController::playWhenLoaded() {
  playWhenReady_ = true;
  player_->reloadIfNeeded();
  // A load already under way is left to finish; after an error loadStartedAt_ is empty and a new
  // one begins.
  if (!loadStartedAt_) loadCurrent();
}

void PlaylistController::beginPlaying(int level) {
  setLevel(level);
  player_->play();
  playing_ = true;
  becameBusy();
  showMusic("playing");
}

void PlaylistController::becameBusy() {
  if (onBusy) onBusy();
}

void PlaylistController::showTitle(const std::string& id) {
  if (id.empty()) return;
  // An empty cached title means there is nothing to show, and it is not fetched again. Failed or
  // empty answers are not cached, so those are asked for anew next time.
  if (const auto known = titles_.find(id); known != titles_.end()) {
    if (!known->second.empty()) showSong(known->second);
    return;
  }
  if (!titleFetcher) return;
  titleFetcher(id, [weak = weak_from_this(), id](std::optional<std::string> title) {
    const auto self = weak.lock();
    if (!self || !title || title->empty()) return;
    self->titles_[id] = *title;
    // The answer may come late: show it only for what is still playing.
    if (self->playing_ && self->running() && !self->fading_ && self->currentVideo_ == id) self->showSong(*title);
  });
}

void PlaylistController::pauseAndRemember() {
  player_->pause();
  playing_ = false;
  const auto key = positionKey();
  if (!key) return;
  // The key is taken now: the link may change before the answer comes.
  player_->currentPosition([weak = weak_from_this(), key = *key](double seconds, int index) {
    const auto self = weak.lock();
    // A position that is not finite is dropped and the one stored earlier stays. loadCurrent()
    // reads back the two values written here.
    if (!self || !std::isfinite(seconds)) return;
    self->settings_.set(key, seconds);
    self->settings_.set(key + ".idx", index);
  });
}

void PlaylistController::stopNow() {
  if (!playing_) return;
  fadeIn_.reset();
  setLevel(0);
  pauseAndRemember();
  showMusic("off");
}

void PlaylistController::setLevel(int level) {
  level = clampLevel(level);
  // The steps come four times a second, and a level equal to the last one sent is not sent again.
  // didBecomeReady() sets lastVolume_ to -1 to get past this check.
  if (level == lastVolume_) return;
  lastVolume_ = level;
  player_->setVolume(level);
}

int PlaylistController::fadeOutLevel(double remaining) const {
  // With a base of 60 and 7.5 s left, 0.25^1.5 * 60 = 7.5 is cut to 7. Callers pass at most
  // fadeSeconds, so the result stays within the base volume.
  return static_cast<int>(curve(std::max(remaining, 0.0) / fadeSeconds) * baseVolume_);
}

void PlaylistController::showMusic(const std::string& state) {
  if (const auto d = display.lock()) d->music(state);
}

void PlaylistController::showSong(const std::string& title) {
  if (const auto d = display.lock()) d->song(title);
}

std::optional<std::string> PlaylistController::sourceTextFor(const std::string& key) const {
  return sourceText ? sourceText(key) : std::nullopt;
}

void PlaylistController::setStatus(std::string text, MusicStatusKind kind) {
  status_ = std::move(text);
  statusKind_ = kind;
  if (onStatus) onStatus(status_);
}

void PlaylistController::setStatus(const std::string& key, std::string builtIn, MusicStatusKind kind) {
  setStatus(sourceTextFor(key).value_or(std::move(builtIn)), kind);
}

void PlaylistController::showReady() {
  setStatus("ready:" + std::to_string(listCount_), readyText(listCount_), MusicStatusKind::ready);
}

void PlaylistController::receive(Snapshot snap, std::optional<Cue> cue) {
  const Phase before = snap_.phase;
  // Replaced before anything else, as running() and the steps below must see the new phase. This
  // happens even with music off, so the phase is right when it is switched on again.
  snap_ = std::move(snap);
  const bool isStart = cue && cue->kind == CueKind::start;
  if (isStart || !running()) userPaused_ = false;
  if (isStart && baseVolume_ != defaultVolume_) {
    // The start sets its own level; the reset alone must not reach the player.
    quietSet_ = true;
    // The new volume still reaches onVolume; only the setLevel() at the end of setBaseVolume() is
    // held back.
    setBaseVolume(defaultVolume_);
    quietSet_ = false;
  }
  if (!enabled_) return;
  if (!thingToLoad()) {
    if (isStart)
      setStatus("noSource",
                loc("플리 주소가 없어서 음악 없이 시작했어요. 처음 준비 2번에 주소를 넣어 주세요",
                    "Started without music because there's no playlist link. Add one under Settings → Music"),
                MusicStatusKind::warn);
    return;
  }
  if (isStart) {
    start();
    return;
  }
  if (before == Phase::run && snap_.phase == Phase::end) {
    if (!playing_) {
      playWhenReady_ = false;
      return;
    }
    // The fade-out has already brought the level to 0 or nearly so.
    fadeIn_.reset();
    setLevel(0);
    pauseAndRemember();
    fading_ = false;
    showMusic("stopped");
  } else if (before != Phase::hidden && snap_.phase == Phase::hidden) {
    playWhenReady_ = false;
    if (playing_) {
      // The capsule closed while music plays: update() now runs the short closing fade from the
      // level last sent, and stepFinish() pauses at its end.
      finishStart_ = clock_->now();
      finishFrom_ = std::max(lastVolume_, 0);
      fading_ = false;
      fadeIn_.reset();
    }
  }
}

void PlaylistController::update() {
  const Date now = clock_->now();
  if (!ready_ && loadStartedAt_ && now - *loadStartedAt_ > readyTimeout) {
    // Counted again from now, so the warning and the reload repeat while nothing is ready.
    loadStartedAt_ = now;
    setStatus("loadTimeout",
              loc("인터넷이 안 돼서 음악을 못 불러왔어요. 다시 붙는 중이에요. 타이머와 끝 알림음은 그대로 돼요",
                  "No internet, so the music couldn't load. Reconnecting… The timer and end sound still work"),
              MusicStatusKind::warn);
    player_->reloadIfNeeded();
  }
  if (playing_ && bufferingSince_ && now - *bufferingSince_ > bufferingLimit) {
    // Cleared so that one stall warns once; the next buffering report starts a new count.
    bufferingSince_.reset();
    setStatus("buffering",
              loc("음악이 끊겼어요. 인터넷을 확인해 주세요", "The music stopped. Check your internet connection"),
              MusicStatusKind::warn);
  }
  if (!playing_) return;
  if (finishStart_)
    stepFinish(now);
  else if (running() && snap_.end)
    stepPractice(now, *snap_.end - now);
}

void PlaylistController::stepFinish(Date now) {
  const double f = 1 - progress(now - *finishStart_, finishFade);
  if (f > 0) {
    // Linear, unlike the long fades: from 50, after 1.5 of the 3 s, the level is 25.
    setLevel(static_cast<int>(f * finishFrom_));
    return;
  }
  finishStart_.reset();
  setLevel(0);
  pauseAndRemember();
  showMusic("off");
}

void PlaylistController::stepPractice(Date now, double remaining) {
  int target = baseVolume_;
  if (fadeIn_) {
    const double p = progress(now - fadeIn_->at, fadeInSeconds);
    // With a base of 60 and a fade-in from 0, 5 of the 20 s give 0.125 * 60, cut to 7. The base is
    // read anew at each step, so a volume change during the ramp takes effect.
    target = fadeIn_->from + static_cast<int>(curve(p) * (baseVolume_ - fadeIn_->from));
    if (p >= 1) fadeIn_.reset();
  }
  if (remaining <= fadeSeconds) {
    if (!fading_) {
      fading_ = true;
      restoreFrom_.reset();
      showMusic("fading");
    }
    // The lower of the two ramps wins, so a short practice never jumps up: 40 s long and 10 s in,
    // the fade-out would allow 60 but the fade-in has come only to 21.
    setLevel(std::min(target, fadeOutLevel(remaining)));
    return;
  }
  if (fading_) {
    // The practice was lengthened during the fade-out: ramp back up.
    fading_ = false;
    restoreFrom_ = Ramp{now, std::max(lastVolume_, 0)};
    showMusic("playing");
  }
  if (!restoreFrom_) {
    setLevel(target);
    return;
  }
  const double s = progress(now - restoreFrom_->at, restoreSeconds);
  // From 20 towards 60, half a second in gives 40. The target may itself still be rising with the
  // fade-in.
  setLevel(restoreFrom_->from + static_cast<int>((target - restoreFrom_->from) * s));
  if (s >= 1) restoreFrom_.reset();
}

void PlaylistController::didBecomeReady(int count) {
  ready_ = true;
  loadStartedAt_.reset();
  // What is ready may be a new player (the page makes one per load; the other source after a
  // switch) at a level of its own: the next level goes out even when it equals the last one sent.
  lastVolume_ = -1;
  listCount_ = count;
  showReady();
  // Music switched off while the load was pending stays off.
  if (playWhenReady_ && enabled_ && running()) {
    playWhenReady_ = false;
    start();
  }
}

void PlaylistController::stateChanged(int state) {
  switch (state) {
    case 0:
      // A single video repeats; a playlist loops in the back end.
      if (!listID_) {
        // A finished video goes back to its beginning even when it is not meant to play on.
        player_->seek(0);
        if (playing_) player_->play();
      }
      break;
    case 1:
      bufferingSince_.reset();
      skipped_ = 0;
      if (fellBack_)
        setStatus(loc("재생목록이 앱에서 안 돼서 첫 곡 하나로 틀고 있어요",
                      "The playlist can't play in the app, so the first song is playing"),
                  MusicStatusKind::warn);
      else
        setStatus(loc("나오는 중이에요", "Playing"), MusicStatusKind::playing);
      break;
    case 2:
      // A pause report while the music is meant to play leaves the status text as it is.
      if (!playing_) showReady();
      break;
    case 3:
      // Keeps the time of the first report, so repeated ones don't push the warning back.
      if (playing_ && !bufferingSince_) bufferingSince_ = clock_->now();
      break;
    default:
      break;
  }
}

void PlaylistController::errored(int code) {
  if (code == -1) {
    setStatus("autoplay",
              loc("자동재생이 막혔어요. 노트북 화면의 플리 창에서 ▶를 한 번 눌러 주세요",
                  "Autoplay was blocked. Press ▶ once in the player window on your laptop screen"),
              MusicStatusKind::warn);
    // The load itself is fine, so ready_ and playing_ stay as they are and one press in the player
    // window is enough.
    return;
  }
  // The counter comes last in the chain, so only errors that could be skipped raise it. Five in a
  // row move on, the sixth falls through to the error text; state 1 sets the count back to 0.
  if (listID_ && listCount_ > 0 && ready_ && skippable(code) && ++skipped_ <= maxSkips) {
    player_->next();
    return;
  }
  playing_ = false;
  ready_ = false;
  loadStartedAt_.reset();
  const bool restarting = code == -2;
  if (restarting) {
    // The restarted back end reports ready again; the music goes on if it was meant to.
    loadStartedAt_ = clock_->now();
    becameBusy();
    playWhenReady_ = running() && !userPaused_;
  }
  const auto own = sourceTextFor("error:" + std::to_string(code));
  // A text of the source's own counts as an error even for a restart; the built-in restart text is
  // only a warning.
  const auto kind = own || !restarting ? MusicStatusKind::error : MusicStatusKind::warn;
  setStatus(own.value_or(errorText(code)), kind);
}

void PlaylistController::videoChanged(const std::string& id) {
  // Repeated reports of the same video stop here. A new one is noted even while nothing plays, so
  // the next start() shows the right title.
  if (currentVideo_ == id) return;
  currentVideo_ = id;
  if (playing_ && running() && !fading_) showTitle(id);
}

void PlaylistController::listFailed() {
  if (!listID_) return;
  // Forgotten in the settings as well, so the next launch doesn't try the list again. With listID_
  // empty, positionKey() now names the video and its own stored position is used.
  listID_.reset();
  settings_.remove(listKey);
  if (videoID_ && !videoID_->empty()) {
    // The link's own video plays alone.
    loadCurrent();
    fellBack_ = true;
    return;
  }
  setStatus(loc("이 재생목록은 앱에서 틀 수 없어요. 영상 주소(watch?v=…)를 넣어 주세요",
                "This playlist can't play in the app. Paste a video link (watch?v=…) instead"),
            MusicStatusKind::error);
}

void PlaylistController::setEnabled(bool on) {
  enabled_ = on;
  settings_.set(SettingsCatalogue::musicOn().key, on);
  // Switching on starts nothing by itself.
  if (!on) stopNow();
}

void PlaylistController::setBaseVolume(int volume) {
  baseVolume_ = clampLevel(volume);
  if (onVolume) onVolume(baseVolume_);
  if (quietSet_) return;
  // During a fade the fade itself follows the new volume.
  if (playing_ && !fading_ && !finishStart_) {
    fadeIn_.reset();
    restoreFrom_.reset();
    setLevel(baseVolume_);
  }
}

void PlaylistController::setDefaultVolume(int volume) {
  defaultVolume_ = clampLevel(volume);
  // Leaves baseVolume_ alone, so a practice under way keeps its level.
  settings_.set(SettingsCatalogue::musicVolume().key, defaultVolume_);
  if (onVolume) onVolume(baseVolume_);
}

// Chosen between practices it becomes the default; during one it lasts for that practice.
void PlaylistController::userSetVolume(int volume) {
  volume = clampLevel(volume);
  // Between practices both volumes move together; during one only the base does, and the next
  // start cue sets it back to the default.
  if (!running() && volume != defaultVolume_) setDefaultVolume(volume);
  if (volume != baseVolume_) setBaseVolume(volume);
}

void PlaylistController::saveAsDefault() { setDefaultVolume(baseVolume_); }

bool PlaylistController::pauseByUser() {
  if (!enabled_ || !running() || userPaused_) return false;
  if (playing_) {
    finishStart_.reset();
    restoreFrom_.reset();
    fadeIn_.reset();
    fading_ = false;
    pauseAndRemember();
  } else if (playWhenReady_) {
    // The music is still loading: withdrawing the request is enough, and there is no position to
    // save.
    playWhenReady_ = false;
  } else {
    return false;
  }
  userPaused_ = true;
  showMusic("paused");
  return true;
}

void PlaylistController::resumeByUser() {
  if (!userPaused_) return;
  // Cleared even when the music can't go on now, so the teacher's pause does not linger.
  userPaused_ = false;
  if (!enabled_ || !running() || !thingToLoad()) return;
  if (!ready_) {
    playWhenLoaded();
    return;
  }
  finishStart_.reset();
  restoreFrom_.reset();
  fadeIn_.reset();
  fading_ = false;
  // No fade-in, but never louder than the fade-out allows at this point.
  const Date now = clock_->now();
  int level = baseVolume_;
  // With 7.5 s left and a base of 60 the music comes back at 7; the next update() then takes over
  // the fade-out.
  if (snap_.end && *snap_.end - now <= fadeSeconds) level = fadeOutLevel(*snap_.end - now);
  beginPlaying(level);
}

void PlaylistController::setVideo(const std::string& id, const std::optional<std::string>& list,
                                  const std::optional<std::string>& title) {
  if (playing_) {
    playing_ = false;
    // During a practice the new link plays as soon as it is ready. If nothing was playing, a
    // request still waiting for a load carries over to the new link.
    playWhenReady_ = running();
  }
  videoID_ = id;
  listID_ = list;
  currentVideo_ = id;
  title_ = title;
  if (title) titles_[id] = *title;
  settings_.set(videoKey, id);
  storeOrRemove(settings_, listKey, list);
  storeOrRemove(settings_, titleKey, title);
  fellBack_ = false;
  // Unknown until the new load reports ready; at 0, errored() skips no entries.
  listCount_ = 0;
  loadCurrent();
}

void PlaylistController::setTitle(const std::string& title) {
  title_ = title;
  settings_.set(titleKey, title);
  if (videoID_ && !videoID_->empty()) titles_[*videoID_] = title;
}

void PlaylistController::sourceChanged() {
  playing_ = false;
  // Unlike setVideo(), a switch of source drops any wish to play, so the new source loads but
  // stays silent until a start or a resume.
  playWhenReady_ = false;
  ready_ = false;
  fellBack_ = false;
  loadStartedAt_.reset();
  listCount_ = 0;
  // The last reported video may belong to the old source.
  currentVideo_ = videoID_;
  if (thingToLoad())
    loadCurrent();
  else
    setStatus("none", noLinkText(), MusicStatusKind::none);
}

}  // namespace tavi
