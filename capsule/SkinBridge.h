#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Geometry.h"
#include "base/SettingsStore.h"
#include "capsule/CapsuleDisplay.h"
#include "capsule/SkinRect.h"
#include "music/MusicDisplay.h"
#include "timer/CueSink.h"
#include "web/ScriptHost.h"
#include "web/ScriptQueue.h"

namespace tavi {

// The only part that talks to the capsule's skin page: turns snapshots, music, volume,
// language, size and pointer changes into script calls, holds them until the page is ready,
// replays the last state after a reload, and turns the page's messages into callbacks.
// The web view itself lives on the Linux side and reaches the bridge through ScriptHost and
// the two entry points handleMessage and webProcessTerminated.
class SkinBridge final : public CueSink, public CapsuleDisplay, public MusicDisplay {
 public:
  // Queues the stored capsule language first, so the page starts in it.
  SkinBridge(ScriptHost& page, SettingsStore& settings);

  // The capsule language ("ko" or "en"), stored under "capsule.lang".
  static std::string lang(const SettingsStore& settings);
  static void setLangSetting(SettingsStore& settings, const std::string& lang);

  void setLang(const std::string& lang);
  void setUnit(double unit);
  void receive(Snapshot snap, std::optional<Cue> cue) override;
  void music(const std::string& state) override;
  void song(const std::string& title) override;
  void setMini(bool mini) override;
  void setVolume(int volume);
  void setHover(bool on);
  void pointer(double x, double y);
  void slide(bool on);
  void hit(double x, double y, std::function<void(std::string)> done);

  // From the page: {"type": "ready"} or {"type": "rect", ...}; anything else is ignored.
  void handleMessage(const nlohmann::json& body);
  void webProcessTerminated();

  std::function<void(const SkinRect&)> onRect;
  bool ready() const { return queue_.ready(); }
  double unit() const { return unit_; }

 private:
  // The last state of each kind, in the order the page should get it back after a reload.
  std::vector<std::string> replayList() const;
  void becomeReady();
  void readRect(const nlohmann::json& body);

  ScriptHost& page_;
  ScriptQueue queue_;
  double unit_ = 1.0;
  std::optional<std::string> lastLang_;
  std::optional<std::string> lastVolume_;
  std::optional<std::string> lastQuiet_;
  std::optional<std::string> lastMusic_;
  // The song line, which the page empties when the music is switched off.
  std::optional<std::string> lastSong_;
  std::optional<std::string> lastMini_;
  Point lastPointer_{-1, -1};
};

}  // namespace tavi
