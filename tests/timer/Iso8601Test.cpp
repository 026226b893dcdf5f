/*
 * Tables pin the conversion between dates, in seconds since 1970, and UTC text: one test writes
 * the text, the other parses it and then sends dates through both functions to check that they
 * agree.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "timer/Iso8601.h"

using namespace tavi;

TEST(Iso8601, UTCToWholeSeconds) {
  // Fractions round down, not toward zero: 1772587800.999 stays at 01:30:00, and -0.5 becomes the
  // last second of 1969.
  const std::pair<Date, const char*> cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1772587800, "2026-03-04T01:30:00Z"},
      {1772587800.999, "2026-03-04T01:30:00Z"},
      {1797308798, "2026-12-15T04:26:38Z"},
      {-0.5, "1969-12-31T23:59:59Z"},
  };
  for (auto [date, expected] : cases) EXPECT_EQ(iso8601UTC(date), expected) << date;
}

TEST(Iso8601, ReadsBackOnlyTheExactUTCForm) {
  // Some rejected texts have the right 20 characters, such as "2026-03-04T1:30:00ZZ" and
  // "2026-03-04T+1:30:00Z", so checking the length alone would not do.
  const std::pair<const char*, std::optional<Date>> cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2026-03-04T01:30:00Z", 1772587800},
      {"2026-12-15T04:26:38Z", 1797308798},
      {"1969-12-31T23:59:59Z", -1},
      {"2024-02-29T12:00:00Z", 1709208000},
      {"2026-03-04T23:59:60Z", 1772668800},  // a leap second runs into the next day
      {"0001-01-01T00:00:00Z", -62135596800},
      {"2026-02-29T00:00:00Z", std::nullopt},
      {"2026-04-31T00:00:00Z", std::nullopt},
      {"2026-03-00T00:00:00Z", std::nullopt},
      {"0000-01-01T00:00:00Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-03-04T24:00:00Z", std::nullopt},
      {"2026-03-04T01:60:00Z", std::nullopt},
      {"2026-03-04T01:30:61Z", std::nullopt},
      {"2026-03-04T01:30:00", std::nullopt},
      {"2026-03-04 01:30:00Z", std::nullopt},
      {"2026-03-04T01:30:00+00", std::nullopt},
      {"2026-3-04T01:30:00Z", std::nullopt},
      {"2026-03-04T1:30:00ZZ", std::nullopt},
      {"2026-03-04T+1:30:00Z", std::nullopt},
      {"", std::nullopt},
  };
  for (auto [text, date] : cases) EXPECT_EQ(dateFromIso8601UTC(text), date) << text;
  // Whole seconds only, as a fraction would not survive the text; 253402300799 is
  // 9999-12-31T23:59:59Z, the last second with a four-digit year.
  for (Date date : {0.0, 1772587800.0, -86400.0 * 400, 253402300799.0})
    EXPECT_EQ(dateFromIso8601UTC(iso8601UTC(date)), date) << date;
}
