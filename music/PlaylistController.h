#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/SettingsStore.h"
#include "music/MusicDisplay.h"
#include "music/MusicPlayer.h"
#include "music/MusicStatusKind.h"
#include "music/PlaylistControls.h"
#include "timer/Clock.h"
#include "timer/CueSink.h"

namespace tavi {

// Decides when the practice music plays and how loud: starts it with a practice, fades it in,
// fades it out over the last 30 s, stops it at the end or quickly when the capsule closes,
// lets the teacher pause it, and remembers where each video or playlist stopped. Owns the
// music settings and the one-line music status text.
class PlaylistController final : public CueSink,
                                 public PlaylistControls,
                                 public std::enable_shared_from_this<PlaylistController> {
 public:
  static constexpr double fadeSeconds = 30;
  static constexpr double finishFade = 3;
  static constexpr double restoreSeconds = 1;
  static constexpr double fadeInSeconds = 20;
  static constexpr double readyTimeout = 12;
  static constexpr double bufferingLimit = 8;
  static constexpr double fadeCurve = 1.5;

  using TitleDone = std::function<void(std::optional<std::string>)>;
  using TitleFetcher = std::function<void(const std::string& id, TitleDone done)>;

  // Installs the player's callbacks (they hold the controller weakly) and starts loading the
  // stored link. `settings` must outlive the controller.
  static std::shared_ptr<PlaylistController> create(std::shared_ptr<Clock> clock,
                                                    std::shared_ptr<MusicPlayer> player,
                                                    SettingsStore& settings);

  void receive(Snapshot snap, std::optional<Cue> cue) override;
  // The periodic step, every 0.25 s while `needsUpdate()`.
  void update();
  // update() can change something only while the music plays or a load waits for the back end;
  // otherwise nothing happens until a cue, a player report or the teacher wakes the controller.
  bool needsUpdate() const { return playing_ || (loadStartedAt_ && !ready_); }

  bool enabled() const { return enabled_; }
  // Stored under "music.on"; switching off stops the music at once.
  void setEnabled(bool on);
  int baseVolume() const { return baseVolume_; }
  void setBaseVolume(int volume);
  int defaultVolume() const { return defaultVolume_; }
  void setDefaultVolume(int volume);
  void userSetVolume(int volume) override;
  void saveAsDefault();

  bool userPaused() const override { return userPaused_; }
  bool pauseByUser() override;
  void resumeByUser() override;

  // A new link; `id` is empty for a playlist-only link.
  void setVideo(const std::string& id, const std::optional<std::string>& list,
                const std::optional<std::string>& title);
  void setTitle(const std::string& title);
  // The music source switched or its content changed.
  void sourceChanged();

  const std::optional<std::string>& videoID() const { return videoID_; }
  const std::optional<std::string>& listID() const { return listID_; }
  const std::optional<std::string>& title() const { return title_; }
  const std::optional<std::string>& currentVideo() const { return currentVideo_; }
  const std::string& status() const { return status_; }
  MusicStatusKind statusKind() const { return statusKind_; }
  int listCount() const { return listCount_; }
  bool isPlaying() const { return playing_; }
  bool isFadingIn() const { return fadeIn_.has_value(); }

  std::weak_ptr<MusicDisplay> display;
  // The status text after every change.
  std::function<void(const std::string&)> onStatus;
  // The practice volume after either volume changed.
  std::function<void(int)> onVolume;
  // update() has work again (see needsUpdate); whoever runs it resumes its timer.
  std::function<void()> onBusy;
  TitleFetcher titleFetcher;
  // What to load instead of the stored video; installed by the source switch.
  std::function<std::optional<std::string>()> selection;
  // The source's own text for a status key, or none for the built-in one.
  std::function<std::optional<std::string>(const std::string& key)> sourceText;

 private:
  // A ramp of the level that began at `at` from `from`.
  struct Ramp {
    Date at;
    int from;
  };

  PlaylistController(std::shared_ptr<Clock> clock, std::shared_ptr<MusicPlayer> player,
                     SettingsStore& settings);
  void installCallbacks();

  std::optional<std::string> thingToLoad() const;
  std::optional<std::string> positionKey() const;
  bool running() const;
  void loadCurrent();
  void start();
  // Play as soon as the back end is ready, loading or reviving it first.
  void playWhenLoaded();
  void beginPlaying(int level);
  void showTitle(const std::string& id);
  void pauseAndRemember();
  void becameBusy();
  void stopNow();
  void setLevel(int level);
  int fadeOutLevel(double remaining) const;
  void stepFinish(Date now);
  void stepPractice(Date now, double remaining);
  void showMusic(const std::string& state);
  void showSong(const std::string& title);

  std::optional<std::string> sourceTextFor(const std::string& key) const;
  void setStatus(std::string text, MusicStatusKind kind);
  // The source's text for `key` when it has one, else `builtIn`.
  void setStatus(const std::string& key, std::string builtIn, MusicStatusKind kind);
  void showReady();

  void didBecomeReady(int count);
  void stateChanged(int state);
  void errored(int code);
  void videoChanged(const std::string& id);
  void listFailed();

  std::shared_ptr<Clock> clock_;
  std::shared_ptr<MusicPlayer> player_;
  SettingsStore& settings_;
  bool enabled_ = true;
  int baseVolume_ = 60;
  std::optional<std::string> videoID_;
  std::optional<std::string> listID_;
  std::optional<std::string> title_;
  std::optional<std::string> currentVideo_;
  std::map<std::string, std::string> titles_;
  std::string status_;
  MusicStatusKind statusKind_ = MusicStatusKind::none;
  int listCount_ = 0;
  int defaultVolume_ = 60;
  bool quietSet_ = false;
  std::optional<Date> loadStartedAt_;
  bool playWhenReady_ = false;
  std::optional<Date> bufferingSince_;
  Snapshot snap_;
  bool playing_ = false;
  bool fading_ = false;
  bool ready_ = false;
  std::optional<Date> finishStart_;
  std::optional<Ramp> restoreFrom_;
  std::optional<Ramp> fadeIn_;
  int lastVolume_ = -1;
  int finishFrom_ = 0;
  bool fellBack_ = false;
  int skipped_ = 0;
  bool userPaused_ = false;
};

}  // namespace tavi
