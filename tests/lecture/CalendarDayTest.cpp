/*
 * Checks calendar days as text, as serial numbers counted from 1970-01-01, and as stretches of
 * time in a named zone, where DayClock turns UTC instants into local days and back.
 */
#include <gtest/gtest.h>

#include "lecture/CalendarDay.h"
#include "lecture/DayClock.h"
#include "timer/Iso8601.h"

using namespace tavi;

TEST(CalendarDayTest, ReadsOnlyRealDaysInTheDashedForm) {
  const struct {
    const char* text;
    std::optional<CalendarDay> day;
  } cases[] = {
      {"2026-03-04", CalendarDay{2026, 3, 4}},   {"2024-02-29", CalendarDay{2024, 2, 29}},
      {"2026-02-29", std::nullopt},              {"1900-02-29", std::nullopt},
      {"2026-3-04", std::nullopt},               {"2026-13-01", std::nullopt},
      {"2026-03-04 ", std::nullopt},             {"0000-01-01", std::nullopt},
      {"２０26-03-04", std::nullopt},            {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CalendarDay::fromText(c.text), c.day);
    if (c.day) {
      EXPECT_EQ(c.day->text(), c.text);
    }
  }
}

TEST(CalendarDayTest, SerialDaysRoundTrip) {
  EXPECT_EQ((CalendarDay{1970, 1, 1}).serial(), 0);
  // From 1970 to 2026 are 56 years of 365 days plus 14 leap days, 20454, and 4 March is 62 days
  // on: 20516.
  EXPECT_EQ((CalendarDay{2026, 3, 4}).serial(), 20516);
  // 11016 is 2000-02-29, a leap day in a century year.
  for (long long serial : {-800000LL, -1LL, 0LL, 11016LL, 20516LL, 2932896LL})
    EXPECT_EQ(CalendarDay::fromSerial(serial).serial(), serial);
}

TEST(CalendarDayTest, DaysFollowTheZoneAndItsChangesOfTheClocks) {
  DayClock seoul(Calendar{"Asia/Seoul"});
  EXPECT_EQ(seoul.dayOf(*dateFromIso8601UTC("2026-03-04T14:59:59Z")), (CalendarDay{2026, 3, 4}));
  EXPECT_EQ(seoul.dayOf(*dateFromIso8601UTC("2026-03-04T15:00:00Z")), (CalendarDay{2026, 3, 5}));
  EXPECT_EQ(seoul.at({2026, 3, 5}, 0), *dateFromIso8601UTC("2026-03-04T15:00:00Z"));

  // Berlin moves its clocks on 2026-03-29: that day has 23 hours.
  DayClock berlin(Calendar{"Europe/Berlin"});
  EXPECT_EQ(berlin.startOf({2026, 3, 30}) - berlin.startOf({2026, 3, 29}), 23 * 3600);
  // The minutes are read as wall-clock time: 210 is 03:30 in summer time, so 01:30 UTC. Counting
  // 210 elapsed minutes from midnight would give 02:30 UTC.
  EXPECT_EQ(berlin.at({2026, 3, 29}, 3 * 60 + 30), *dateFromIso8601UTC("2026-03-29T01:30:00Z"));
  EXPECT_EQ(berlin.dayOf(*dateFromIso8601UTC("2026-03-29T21:59:59Z")), (CalendarDay{2026, 3, 29}));
}
