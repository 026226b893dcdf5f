#pragma once

#include "music/PlaylistController.h"
#include "remote/RemoteDesk.h"
#include "timer/TimerEngine.h"

namespace tavi {

// The phone remote's desk over the running timer and its music.
class PartsDesk final : public RemoteDesk {
 public:
  // Both must outlive this.
  PartsDesk(TimerEngine& engine, PlaylistController& playlist);

  nlohmann::json state() const override;
  void run(const Command& command) override;
  void setMusicOn(bool on) override;

 private:
  TimerEngine& engine_;
  PlaylistController& playlist_;
};

}  // namespace tavi
