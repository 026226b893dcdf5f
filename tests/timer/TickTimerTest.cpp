#include "timer/TickTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/support/FakeScheduler.h"

namespace tavi {
namespace {

// 2026-01-01 12:00:00 UTC.
constexpr Date t0 = 1767268800;

// A wall clock and the main loop's timers moving on together, a millisecond at a time; `drift`
// makes the timers run that much ahead of the wall clock.
class TickTimerTest : public testing::Test {
 protected:
  void run(double seconds, double drift = 0) {
    for (int ms = 0; ms < std::lround(seconds * 1000); ++ms) {
      clock->advance(0.001 * factor);
      scheduler.advance(0.001 * (1 + drift));
    }
  }
  void start() {
    timer = std::make_unique<TickTimer>(scheduler, clock, factor, [this] { ticks.push_back(clock->now()); });
  }

  double factor = 1;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(t0 + 0.3);
  FakeScheduler scheduler;
  std::vector<Date> ticks;
  std::unique_ptr<TickTimer> timer;
};

TEST_F(TickTimerTest, TicksJustAfterEveryWholeSecondOfTheClock) {
  start();
  run(3.5);
  ASSERT_EQ(ticks.size(), 3u);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_GE(ticks[i], t0 + 1.0 + double(i)) << i;
    EXPECT_LE(ticks[i], t0 + 1.0 + double(i) + 0.01) << i;
  }
}

TEST_F(TickTimerTest, ATimerThatFiresEarlyWaitsForTheSecond) {
  start();
  run(5.5, 0.01);
  ASSERT_EQ(ticks.size(), 5u);
  for (Date tick : ticks) EXPECT_GE(tick - std::floor(tick), 0) << tick;
  for (Date tick : ticks) EXPECT_LT(tick - std::floor(tick), 0.02) << tick;
}

TEST_F(TickTimerTest, RealignsAfterTheClockJumped) {
  start();
  run(1.5);
  ASSERT_EQ(ticks.size(), 1u);
  clock->advance(100.6);  // the system clock was set, or the machine slept
  timer->realign();
  run(1.0);
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_NEAR(ticks.back(), t0 + 103.0, 0.01);
}

TEST_F(TickTimerTest, ASpedUpClockTicksTwentyTimesASecondOnItsOwnSeconds) {
  factor = 60;
  start();
  run(0.5);
  ASSERT_GE(ticks.size(), 9u);
  ASSERT_LE(ticks.size(), 10u);
  // Every three clock seconds, so every whole clock minute has a tick on it.
  for (Date tick : ticks) EXPECT_NEAR(std::fmod(tick - t0, 3.0), 0, 0.3) << tick - t0;
  EXPECT_EQ(TickTimer::nextTick(t0 + 58.5, 60), t0 + 60);
  EXPECT_EQ(TickTimer::nextTick(t0 + 60, 60), t0 + 63);
  EXPECT_EQ(TickTimer::nextTick(t0 + 59.999, 1), t0 + 60);
}

TEST_F(TickTimerTest, RestsWhileUnwantedAndWakesOnTheClocksNextSecond) {
  bool wanted = false;
  timer = std::make_unique<TickTimer>(scheduler, clock, factor, [this] { ticks.push_back(clock->now()); },
                                      [&wanted] { return wanted; });
  run(5.5);
  ASSERT_EQ(ticks.size(), 1u) << "ticks on while nothing wants them";
  EXPECT_TRUE(timer->resting());

  wanted = true;
  timer->wake();
  timer->wake();  // a second wake adds no second timer
  run(2);
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_GE(ticks[1], t0 + 6.0);
  EXPECT_LE(ticks[1], t0 + 6.01);
  EXPECT_GE(ticks[2], t0 + 7.0);
}

TEST_F(TickTimerTest, AWakeDuringTheTickKeepsOneTimer) {
  timer = std::make_unique<TickTimer>(
      scheduler, clock, factor,
      [this] {
        ticks.push_back(clock->now());
        timer->wake();
      },
      [] { return true; });
  run(3.5);
  EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(TickTimerTest, StopsWhenGone) {
  start();
  timer.reset();
  EXPECT_EQ(scheduler.pending(), 0u);
}

}  // namespace
}  // namespace tavi
