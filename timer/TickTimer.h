#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "base/Scheduler.h"
#include "timer/Clock.h"

namespace tavi {

// Ticks the timer engine just after every whole second of its clock (every tick interval under
// a sped-up clock; see tickInterval). A repeating timer started at an arbitrary moment would tick
// up to a second after the minute an end falls on; these ticks follow the clock's seconds.
class TickTimer {
 public:
  // How long after the second a tick comes, in real seconds: timers of the main loop follow
  // another clock than the wall clock, and a tick a hair early would wait a whole second more.
  static constexpr double lag = 0.004;

  // Starts ticking. After a tick at which `wanted` (when given) says no, the timer rests until
  // wake(): an idle application is not woken every second. `scheduler` must outlive the timer.
  TickTimer(Scheduler& scheduler, std::shared_ptr<Clock> clock, double factor, std::function<void()> onTick,
            std::function<bool()> wanted = nullptr);
  ~TickTimer();
  TickTimer(const TickTimer&) = delete;
  TickTimer& operator=(const TickTimer&) = delete;

  // Waits for the clock's next second again: after the wall clock jumped (a wake, a new time).
  void realign();
  // Ticks again from the clock's next second, if resting.
  void wake();
  bool resting() const { return !pending_; }

  // The first tick moment of the clock after `now`, in clock time.
  static Date nextTick(Date now, double factor);

 private:
  void arm();
  void fire();

  Scheduler& scheduler_;
  std::shared_ptr<Clock> clock_;
  double factor_;
  std::function<void()> onTick_;
  std::function<bool()> wanted_;
  Date target_ = 0;
  std::optional<Scheduler::TaskID> pending_;
};

}  // namespace tavi
