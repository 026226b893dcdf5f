#pragma once

#include <nlohmann/json.hpp>

#include "timer/Command.h"

namespace tavi {

// What the phone remote reads and drives: the timer's state as a phone shows it, the engine's
// commands and the music switch.
class RemoteDesk {
 public:
  virtual ~RemoteDesk() = default;

  // {"phase", "remain", "end", "label", "music": {"on", "title"}, "edition"}: see RemoteState.
  virtual nlohmann::json state() const = 0;
  // Runs a command on the engine (TimerEngine::handle), as every other source does.
  virtual void run(const Command& command) = 0;
  virtual void setMusicOn(bool on) = 0;
};

}  // namespace tavi
