/*
 * Turns a press on the capsule into a timer command, a playlist call or a change of size. Names
 * are looked up first and then go to perform(), which judges the press by the engine's phase at
 * that moment and by the minimized flag; a press that does not fit is dropped. Snapshots and cues
 * come the other way, through receive(), which can undo the minimized state. Both ways change the
 * size through showMini(), so flag and display are updated together.
 */
#include "capsule/CapsuleControls.h"

#include <algorithm>
#include <string>

#include "outputs/Diag.h"

namespace tavi {

namespace {
// capsuleActionFromRaw() finds only what is listed here: a new action needs an entry as well as a
// case in rawValue().
constexpr CapsuleControls::Action allActions[] = {
    CapsuleControls::Action::close, CapsuleControls::Action::minimize, CapsuleControls::Action::expand,
    CapsuleControls::Action::music, CapsuleControls::Action::minus1,   CapsuleControls::Action::plus1,
};
}  // namespace

std::string_view rawValue(CapsuleControls::Action action) {
  switch (action) {
    case CapsuleControls::Action::close: return "close";
    case CapsuleControls::Action::minimize: return "minimize";
    case CapsuleControls::Action::expand: return "expand";
    case CapsuleControls::Action::music: return "music";
    case CapsuleControls::Action::minus1: return "minus1";
    case CapsuleControls::Action::plus1: return "plus1";
  }
  return "close";
}

std::optional<CapsuleControls::Action> capsuleActionFromRaw(std::string_view raw) {
  for (auto action : allActions)
    if (rawValue(action) == raw) return action;
  return std::nullopt;
}

CapsuleControls::CapsuleControls(TimerEngine& engine, std::shared_ptr<PlaylistControls> playlist)
    : engine_(engine), playlist_(std::move(playlist)) {}

void CapsuleControls::perform(Action action) {
  const Phase phase = engine_.snap().phase;
  // The buttons that act on a running practice are hidden while the capsule is small.
  const bool runningFull = phase == Phase::run && !mini_;
  switch (action) {
    case Action::close:
      if (phase != Phase::hidden) engine_.handle(command::Finish{});
      break;
    case Action::minimize:
      if (phase != Phase::hidden && !mini_) showMini(true);
      break;
    case Action::expand:
      if (mini_) showMini(false);
      break;
    case Action::music:
      if (runningFull && playlist_) {
        // Asks the playlist at each press instead of keeping a flag here, so the button follows a
        // pause made elsewhere too.
        if (playlist_->userPaused())
          playlist_->resumeByUser();
        else
          playlist_->pauseByUser();
      }
      break;
    case Action::minus1:
      if (runningFull) engine_.handle(command::Adjust{-1});
      break;
    case Action::plus1:
      if (runningFull) engine_.handle(command::Adjust{1});
      break;
  }
}

void CapsuleControls::performNamed(std::string_view name) {
  const auto action = capsuleActionFromRaw(name);
  if (!action) return;
  // Logged before the phase is looked at, so a press that perform() drops is in the log as well.
  Diag::log("캡슐 버튼 " + std::string(name));
  perform(*action);
}

void CapsuleControls::setVolume(int volume) {
  if (playlist_) playlist_->userSetVolume(std::clamp(volume, 0, 100));
}

void CapsuleControls::receive(Snapshot snap, std::optional<Cue> cue) {
  const bool startOrEnd = cue && (cue->kind == CueKind::start || cue->kind == CueKind::end);
  // A warning cue leaves the capsule small. The hidden phase resets it too, so that it does not
  // come back minimized.
  if ((startOrEnd || snap.phase == Phase::hidden) && mini_) showMini(false);
}

void CapsuleControls::showMini(bool mini) {
  // Set before the display is told, so mini() already gives the new value inside setMini().
  mini_ = mini;
  if (auto shown = display.lock()) shown->setMini(mini);
}

}  // namespace tavi
