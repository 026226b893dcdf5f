/*
 * Pins how a text setting becomes a clock speed, which tick length goes with that speed, and which
 * kind of clock is made for it.
 */
#include "timer/Timescale.h"

#include <gtest/gtest.h>

using namespace tavi;

TEST(Timescale, FactorAndTick) {
  struct Case {
    const char* value;
    double factor;
    double tick;
  };
  // Text that is not wholly a finite number of at least 1 gives factor 1. The tick is 1/factor but
  // stays at 0.05 or above: 2.5 gives 0.4, while 60 would give about 0.017 and gets 0.05.
  const Case cases[] = {
      {"60", 60, 0.05},   {"10", 10, 0.1},     {"20", 20, 0.05},    {"2.5", 2.5, 0.4},
      {"+4", 4, 0.25},    {"1e1", 10, 0.1},    {"1", 1, 1},         {"0.5", 1, 1},
      {"0", 1, 1},        {"-60", 1, 1},       {"fast", 1, 1},      {" 60", 1, 1},
      {"60 ", 1, 1},      {"60x", 1, 1},       {"", 1, 1},          {nullptr, 1, 1},
      {"inf", 1, 1},      {"nan", 1, 1},       {"1e400", 1, 1},     {"0x10", 1, 1},
      {"1,5", 1, 1},
  };
  for (const Case& c : cases) {
    const double factor = clockFactor(c.value);
    EXPECT_EQ(factor, c.factor) << (c.value ? c.value : "(unset)");
    EXPECT_DOUBLE_EQ(tickInterval(factor), c.tick) << (c.value ? c.value : "(unset)");
  }
}

TEST(Timescale, ClockKindFollowsTheFactor) {
  auto scaled = makeClock(60);
  ASSERT_NE(dynamic_cast<ScaledClock*>(scaled.get()), nullptr);
  EXPECT_EQ(dynamic_cast<ScaledClock*>(scaled.get())->factor(), 60);
  EXPECT_NE(dynamic_cast<SystemClock*>(makeClock(1).get()), nullptr);
}
