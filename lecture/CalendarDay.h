#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tavi {

// A date on the Gregorian calendar, with no zone: the day a practice ran on, as the teacher saw it.
struct CalendarDay {
  int year = 1970;
  int month = 1;
  int day = 1;

  auto operator<=>(const CalendarDay&) const = default;
  bool operator==(const CalendarDay&) const = default;

  // "YYYY-MM-DD".
  std::string text() const;
  // Exactly "YYYY-MM-DD" naming a day that exists (no 2026-02-30); years 1 to 9999.
  static std::optional<CalendarDay> fromText(std::string_view text);

  // Days since 1970-01-01 (negative before it), and back.
  long long serial() const;
  static CalendarDay fromSerial(long long days);
};

}  // namespace tavi
