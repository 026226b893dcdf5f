/*
 * Checks that UTC timestamps drop fractions of a second by rounding down.
 */
#include <gtest/gtest.h>

#include <utility>

#include "timer/Iso8601.h"

using namespace tavi;

TEST(Iso8601, UTCToWholeSeconds) {
  // Rounding goes towards the past, not towards zero: -0.5 falls in the last second of 1969.
  const std::pair<Date, const char*> cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1772587800, "2026-03-04T01:30:00Z"},
      {1772587800.999, "2026-03-04T01:30:00Z"},
      {1797308798, "2026-12-15T04:26:38Z"},
      {-0.5, "1969-12-31T23:59:59Z"},
  };
  for (auto [date, expected] : cases) EXPECT_EQ(iso8601UTC(date), expected) << date;
}
