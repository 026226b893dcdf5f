#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/DisplayList.h"
#include "base/Geometry.h"
#include "base/Scheduler.h"
#include "base/SettingsStore.h"
#include "music/MusicPlayer.h"
#include "music/PlayerPanel.h"
#include "web/ScriptHost.h"
#include "web/ScriptQueue.h"

namespace tavi {

// Plays YouTube videos and playlists in the player page, inside a small panel on the laptop's
// own screen. MusicPlayer calls become short scripts on the page; calls made before YouTube's
// script has loaded wait for it (only the newest load among them). The panel shows when playback
// starts and, placed "minimized", goes to the task bar a moment later; when playback then pauses
// by itself there, the panel comes back and playback resumes.
class YouTubePlayerWindow final : public MusicPlayer, public std::enable_shared_from_this<YouTubePlayerWindow> {
 public:
  // minimized: the panel shows when playback starts and is minimized once the video plays;
  // corner: it stays in the lower right corner of the laptop's screen.
  enum class Placement { minimized, corner };

  // Where the page comes from and what it tells YouTube; tests point these at a local server.
  struct Options {
    // YouTube's IFrame player API script.
    std::string apiScriptURL;
    // The web origin the player is told (its "origin" parameter).
    std::string origin;
    // The page's base address.
    std::string baseURL;
    bool operator==(const Options&) const = default;

    // YouTube's script on its main host; the edition's origin for both others.
    static Options defaults();
  };

  static constexpr Size size{356, 200};
  static constexpr double playCheckDelay = 1.5;
  static constexpr double minimizeDelay = 2;
  static constexpr double reloadGuard = 8;
  static constexpr double scriptRetryDelay = 10;
  // How often the place in a playing video is noted, for a page that dies to come back to.
  static constexpr double placeEvery = 5;
  // Inset of the panel from the screen's lower right corner.
  static constexpr double margin = 12;

  // The player page loads with the first call; the panel stays hidden until the first play() (or a
  // corner placement is set). `displays`, `scheduler` and `settings` must outlive the player.
  static std::shared_ptr<YouTubePlayerWindow> create(std::unique_ptr<ScriptHost> page,
                                                     std::unique_ptr<PlayerPanel> panel, DisplayList& displays,
                                                     Scheduler& scheduler, SettingsStore& settings,
                                                     Options options = Options::defaults());

  void load(const std::string& videoID, const std::optional<std::string>& list, double start,
            int index) override;
  void play() override;
  void playAt(int index) override;
  void next() override;
  void reloadIfNeeded() override;
  void pause() override;
  void seek(double seconds) override;
  void setVolume(int volume) override;
  void currentPosition(std::function<void(double seconds, int index)> done) override;

  Placement placement() const { return placement_; }
  // Stores the choice and places the panel again.
  void setPlacement(Placement placement);

 private:
  YouTubePlayerWindow(std::unique_ptr<ScriptHost> page, std::unique_ptr<PlayerPanel> panel, DisplayList& displays,
                      Scheduler& scheduler, SettingsStore& settings, Options options);
  void installCallbacks();
  void loadPage();
  void call(const std::string& script);
  // Runs `task` after `seconds` while this object lives.
  Scheduler::TaskID later(double seconds, std::function<void(YouTubePlayerWindow&)> task);

  void received(const nlohmann::json& body);
  void apiLoaded();
  void stateChanged(int state);
  void rescue();
  void terminated();
  void place();
  // Notes the place while playback is wanted, every placeEvery seconds.
  void keepPlace();

  // A load as asked, its start moved on to the place last noted while it played.
  struct Load {
    std::string videoID;
    std::optional<std::string> list;
    double start = 0;
    int index = 0;
  };

  std::unique_ptr<ScriptHost> page_;
  std::unique_ptr<PlayerPanel> panel_;
  DisplayList& displays_;
  Scheduler& scheduler_;
  SettingsStore& settings_;
  const Options options_;
  const std::string html_;

  Placement placement_;
  bool pageLoaded_ = false;
  ScriptQueue queue_;
  int lastState_ = -1;
  std::optional<Scheduler::TaskID> playCheck_;
  bool reloading_ = false;
  std::optional<Load> lastLoad_;
  // Counts loads, so that a place read from an earlier one is not taken for the newest.
  unsigned loads_ = 0;
  std::optional<Scheduler::TaskID> placeCheck_;
  bool wantPlaying_ = false;
  int rescues_ = 0;
  bool stayVisible_ = false;
};

std::string_view rawValue(YouTubePlayerWindow::Placement placement);
std::optional<YouTubePlayerWindow::Placement> placementFromRaw(std::string_view raw);

}  // namespace tavi
