/*
 * Calls back just after tick moments of a clock, with at most one scheduled task waiting. arm()
 * picks the next moment and schedules fire(), which ticks, then arms again or rests. `pending_` is
 * that task's id, so wake() adds none while one waits.
 */
#include "timer/TickTimer.h"

#include <cmath>

#include "timer/Timescale.h"

namespace tavi {

TickTimer::TickTimer(Scheduler& scheduler, std::shared_ptr<Clock> clock, double factor, std::function<void()> onTick,
                     std::function<bool()> wanted)
    : scheduler_(scheduler),
      clock_(std::move(clock)),
      factor_(factor > 1 ? factor : 1),
      onTick_(std::move(onTick)),
      wanted_(std::move(wanted)) {
  arm();
}

TickTimer::~TickTimer() {
  if (pending_) scheduler_.cancel(*pending_);
}

Date TickTimer::nextTick(Date now, double factor) {
  const double step = tickInterval(factor) * (factor > 1 ? factor : 1);
  // A moment already on a boundary moves on: at factor 1, 12.0 gives 13.
  return (std::floor(now / step) + 1) * step;
}

void TickTimer::realign() {
  if (pending_) scheduler_.cancel(*pending_);
  arm();
}

void TickTimer::wake() {
  if (!pending_) arm();
}

void TickTimer::arm() {
  target_ = nextTick(clock_->now(), factor_);
  pending_ = scheduler_.after((target_ - clock_->now()) / factor_ + lag, [this] { fire(); });
}

void TickTimer::fire() {
  pending_.reset();
  const Date now = clock_->now();
  // Too early: waits again for the same target instead of ticking before it.
  if (now < target_) {
    pending_ = scheduler_.after((target_ - now) / factor_ + lag, [this] { fire(); });
    return;
  }
  onTick_();
  if (pending_) return;  // woken during the tick
  if (wanted_ && !wanted_()) return;
  arm();
}

}  // namespace tavi
