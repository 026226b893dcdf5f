/*
 * Checks the value types and clocks that the timer is built on: default state, equality, text
 * names and clock arithmetic. The last test alone depends on real time: it sleeps briefly and
 * brackets the scaled reading between bounds taken from the wall clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "timer/Clock.h"
#include "timer/Command.h"
#include "timer/Cue.h"
#include "timer/Snapshot.h"

using namespace tavi;

TEST(TimerModel, DefaultSnapshotIsIdle) {
  Snapshot s;
  EXPECT_EQ(s.phase, Phase::hidden);
  EXPECT_EQ(s.remain, 0);
  EXPECT_FALSE(s.end || s.prevEnd || s.changedAt || s.label);
  EXPECT_FALSE(s.wantsAwake());
  EXPECT_TRUE(Snapshot{.phase = Phase::end}.wantsAwake());
  EXPECT_TRUE(Snapshot{.phase = Phase::run}.wantsAwake());
}

TEST(TimerModel, AbsentIsNotZeroOrEmpty) {
  EXPECT_NE((Cue{CueKind::changed, 5, 0}), (Cue{CueKind::changed, 5, std::nullopt}));
  EXPECT_NE((Command{command::Start{10, std::nullopt}}), (Command{command::Start{10, ""}}));
  EXPECT_EQ((Command{command::Start{10, "a"}}), (Command{command::Start{10, "a"}}));
  // Both hold 1, yet variants with different active alternatives compare unequal.
  EXPECT_NE(Command{command::Adjust{1}}, Command{command::StartTest{1}});
}

TEST(TimerModel, RawValuesAreCaseSensitive) {
  EXPECT_EQ(phaseFromRaw("run"), Phase::run);
  EXPECT_EQ(phaseFromRaw("Run"), std::nullopt);
  EXPECT_EQ(phaseFromRaw(""), std::nullopt);
  for (CueKind k : {CueKind::start, CueKind::changed, CueKind::warn10, CueKind::warn5,
                    CueKind::end, CueKind::special})
    EXPECT_EQ(cueKindFromRaw(rawValue(k)), k);
  EXPECT_EQ(cueKindFromRaw("warn"), std::nullopt);
}

TEST(TimerModel, FakeClockMovesOnlyWhenTold) {
  FakeClock clock(1000);
  EXPECT_EQ(clock.now(), 1000);
  clock.advance(90);
  // A negative step moves the clock back: 1000 + 90 - 30 = 1060.
  clock.advance(-30);
  EXPECT_EQ(clock.now(), 1060);
  clock.setNow(5);
  EXPECT_EQ(clock.now(), 5);
}

TEST(TimerModel, ScaledClockRunsFasterFromItsOrigin) {
  ScaledClock clock(60);
  const Date wall0 = wallClockNow();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Must be read before wall1, so that the wall time elapsed by wall1, times 60, is an upper bound
  // for it.
  const Date scaled = clock.now();
  const Date wall1 = wallClockNow();
  EXPECT_EQ(clock.factor(), 60);
  EXPECT_LE(clock.origin(), wall0);
  // At least 0.2 real seconds passed, at most what the wall clock saw.
  EXPECT_GE(scaled - clock.origin(), 0.2 * 60);
  EXPECT_LE(scaled - clock.origin(), (wall1 - clock.origin()) * 60);
}
