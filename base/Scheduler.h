#pragma once

#include <cstdint>
#include <functional>

namespace tavi {

// Runs work later on the main thread: the delayed checks of the music back ends and windows.
// A task that may outlive its owner captures the owner weakly.
class Scheduler {
 public:
  using TaskID = std::uint64_t;

  virtual ~Scheduler() = default;
  // Runs `task` once, `seconds` from now (0: as soon as the current work is done). Never runs it
  // from inside this call.
  virtual TaskID after(double seconds, std::function<void()> task) = 0;
  // A task that already ran or was cancelled is ignored.
  virtual void cancel(TaskID id) = 0;
};

}  // namespace tavi
