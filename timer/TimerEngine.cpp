/*
 * Drives one countdown: handle() applies a command, tick() compares the end with the clock, and
 * both reach the sinks through publish(). The warning flags belong to the current end, so code
 * that moves the end must call arm() before the next tick. Nothing here schedules itself: the end
 * and the warnings are noticed only when a tick runs.
 */
#include "timer/TimerEngine.h"

#include <algorithm>
#include <cmath>

#include "base/Edition.h"

namespace tavi {

namespace {
constexpr double warn10Before = 600.0;
constexpr double warn5Before = 300.0;
constexpr double tickGap = 5.0;

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;
}  // namespace

TimerEngine::TimerEngine(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

void TimerEngine::handle(const Command& command) {
  const Date now = clock_->now();
  std::visit(Overloaded{
                 [&](const command::Start& c) { begin(c.minutes, c.label, now, false); },
                 [&](const command::Adjust& c) {
                   if (c.minutes == 0) return;
                   if (snap_.phase == Phase::run)
                     adjust(c.minutes, now);
                   else if (c.minutes > 0)
                     begin(c.minutes, std::nullopt, now, true);
                 },
                 [&](const command::StartTest& c) { startTest(c.seconds, now); },
                 [&](const command::Special& c) {
                   if (specialHandler_) specialHandler_(c.text, *this);
                 },
                 [&](const command::Finish&) { finish(); },
             },
             command);
}

void TimerEngine::begin(int minutes, std::optional<std::string> label, Date at, bool roundUp) {
  const int m = std::clamp(minutes, 1, maxMinutes);
  // For 10 minutes at 9:00:20, rounding down ends at 9:10:00 and rounding up at 9:11:00.
  const Date end = roundUp ? ceilMinute(at + m * 60.0) : floorMinute(at) + m * 60.0;
  snap_ = Snapshot{.phase = Phase::run, .end = end, .label = std::move(label)};
  snap_.remain = minutesLeft(at);
  startedAt_ = at;
  arm(at);
  publish(Cue{CueKind::start, at, std::nullopt});
}

void TimerEngine::startTest(int seconds, Date now) {
  const int s = std::clamp(seconds, 10, 600);
  snap_ = Snapshot{.phase = Phase::run, .end = now + s, .label = loc("시험", "Test")};
  snap_.remain = minutesLeft(now);
  startedAt_ = now;
  arm(now);
  publish(Cue{CueKind::start, now, std::nullopt});
}

void TimerEngine::adjust(int delta, Date now) {
  if (!snap_.end) return;
  const Date old = *snap_.end;
  Date candidate;
  if (delta < 0) {
    if (old - now <= minRemain) return;
    // Taking 5 minutes off an end of 9:04:00 at 9:00:20 stops at 9:02:00: the minute that must
    // remain runs to 9:01:20, which is rounded up.
    candidate = std::max(old + delta * 60.0, ceilMinute(now + minRemain));
  } else {
    candidate = old + delta * 60.0;
  }
  candidate = std::min(candidate, now + maxMinutes * 60.0);
  if (candidate == old) return;

  snap_.end = candidate;
  snap_.remain = minutesLeft(now);
  arm(now);
  // An increase within mergeWindow of the start counts as part of it: the new end is published
  // without a cue, and prevEnd and changedAt stay as they were.
  if (delta >= 1 && startedAt_ && now - *startedAt_ <= mergeWindow) {
    publish(std::nullopt);
    return;
  }
  snap_.prevEnd = old;
  snap_.changedAt = now;
  publish(Cue{CueKind::changed, now, delta});
}

void TimerEngine::finish() {
  snap_ = Snapshot{};
  startedAt_.reset();
  publish(std::nullopt);
}

void TimerEngine::arm(Date now) {
  if (!snap_.end) return;
  // A warning whose moment has already come counts as fired. An 8-minute timer therefore starts
  // with warn10 spent and warn5 pending.
  fired10_ = *snap_.end - warn10Before <= now;
  fired5_ = *snap_.end - warn5Before <= now;
}

int TimerEngine::minutesLeft(Date at) const {
  // Rounds up, so 61 seconds left reads as 2 minutes.
  return snap_.end ? static_cast<int>(std::ceil((*snap_.end - at) / 60.0)) : 0;
}

void TimerEngine::tick() {
  const Date now = clock_->now();
  if (snap_.phase == Phase::run && snap_.end) {
    const Date end = *snap_.end;
    // After a gap of more than 5 seconds between ticks, warnings that fell inside it are marked as
    // fired instead of being sent late.
    if (lastTick_ && now - *lastTick_ > tickGap) arm(now);
    if (now >= end) {
      snap_.phase = Phase::end;
      snap_.remain = 0;
      publish(Cue{CueKind::end, now, std::nullopt});
    } else {
      snap_.remain = minutesLeft(now);
      std::optional<Cue> cue;
      if (!fired10_ && now >= end - warn10Before) {
        cue = Cue{CueKind::warn10, now, std::nullopt};
        fired10_ = true;
      }
      // If both warnings are due in one tick, warn5 replaces warn10 and a single cue goes out.
      if (!fired5_ && now >= end - warn5Before) {
        cue = Cue{CueKind::warn5, now, std::nullopt};
        fired5_ = true;
      }
      // Without a cue, a tick publishes only when the minute count differs from the last one
      // published.
      if (cue || snap_.remain != lastRemain_) publish(cue);
    }
  }
  lastTick_ = now;
}

void TimerEngine::resync() {
  if (snap_.phase != Phase::run) return;
  arm(clock_->now());
  tick();
}

void TimerEngine::publish(std::optional<Cue> cue) {
  lastRemain_ = snap_.remain;
  for (const auto& sink : sinks_) sink->receive(snap_, cue);
}

}  // namespace tavi
