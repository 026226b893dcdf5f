#pragma once

#include <string>

namespace tavi {

// The calendar that times of day are read in: the Gregorian calendar in one time zone.
struct Calendar {
  // An ICU time-zone id such as "Asia/Seoul"; an unknown id reads as UTC.
  std::string timeZone;

  // The user's zone (ICU's default, which follows TZ).
  static Calendar current();

  bool operator==(const Calendar&) const = default;
};

}  // namespace tavi
