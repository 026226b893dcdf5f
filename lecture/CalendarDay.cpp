/*
 * Turns dates into text and day counts, and back. fromText() checks a date in full before it
 * builds one; the other conversions only calculate and expect a valid date or a count whose year
 * fits an int.
 */
#include "lecture/CalendarDay.h"

#include <cstdio>

#include "base/DecimalText.h"

namespace tavi {

namespace {

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : lengths[month - 1];
}

}  // namespace

std::string CalendarDay::text() const {
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
  return out;
}

std::optional<CalendarDay> CalendarDay::fromText(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto y = digitsValue(text.substr(0, 4)), m = digitsValue(text.substr(5, 2)),
             d = digitsValue(text.substr(8, 2));
  // The month is checked before daysIn() uses it as an index. 1900-02-29 fails on the last test,
  // as 1900 is no leap year.
  if (!y || !m || !d || *y < 1 || *m < 1 || *m > 12 || *d < 1 || *d > daysIn(*y, *m)) return std::nullopt;
  return CalendarDay{*y, *m, *d};
}

// Howard Hinnant's days_from_civil and civil_from_days.
long long CalendarDay::serial() const {
  // Years run from March here, so a leap day comes last. 1970-01-01 gives y 1969, era 4, yoe 369,
  // doy 306 and doe 135080, and 584388 + 135080 - 719468 is 0.
  const long long y = month <= 2 ? year - 1 : year;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CalendarDay CalendarDay::fromSerial(long long days) {
  days += 719468;
  // Division drops the fraction toward zero, so a negative count is shifted first to round down:
  // -1 gives era -1.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y), m, d};
}

}  // namespace tavi
