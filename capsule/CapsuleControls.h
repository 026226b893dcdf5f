#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "capsule/CapsuleDisplay.h"
#include "music/PlaylistControls.h"
#include "timer/CueSink.h"
#include "timer/TimerEngine.h"

namespace tavi {

// The capsule's buttons and volume slider turned into timer commands and playlist calls. Keeps
// whether the capsule is minimized, and brings it back to full size when a practice starts or ends.
class CapsuleControls final : public CueSink {
 public:
  enum class Action { close, minimize, expand, music, minus1, plus1 };

  // `engine` must outlive the controls; `playlist` may be null (no music).
  CapsuleControls(TimerEngine& engine, std::shared_ptr<PlaylistControls> playlist);

  void perform(Action action);
  // An action name from the skin or the capsule menu: a known one is logged, then performed;
  // any other name is ignored.
  void performNamed(std::string_view name);
  void setVolume(int volume);
  void receive(Snapshot snap, std::optional<Cue> cue) override;

  bool mini() const { return mini_; }

  // The skin bridge; the flag still changes when it is gone.
  std::weak_ptr<CapsuleDisplay> display;

 private:
  void showMini(bool mini);

  TimerEngine& engine_;
  std::shared_ptr<PlaylistControls> playlist_;
  bool mini_ = false;
};

std::string_view rawValue(CapsuleControls::Action action);
std::optional<CapsuleControls::Action> capsuleActionFromRaw(std::string_view raw);

}  // namespace tavi
