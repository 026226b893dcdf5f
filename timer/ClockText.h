#pragma once

#include <string>

#include "timer/Calendar.h"
#include "timer/Date.h"

namespace tavi {

// The fixed 24-hour form "%d:%02d" (9:05, 14:30, 0:00).
std::string formatClock(Date date, const Calendar& calendar = Calendar::current());

// The form shown to the user: the fixed form in the Korean edition; in the global edition
// "h:mm a" or "HH:mm" after the user's hour-cycle preference, always with English AM/PM.
std::string formatClockDisplay(Date date, const Calendar& calendar = Calendar::current());

// The user's locale as an ICU id: LC_ALL, else LC_TIME, else LANG, without encoding or
// modifier; the C locale (or none) is "en_US_POSIX".
std::string userLocale();

// Whether the locale's preferred hour format has a day-period marker. Outside an installed
// edition, TAVI_TEST_HOUR_CYCLE ("12" or anything else) decides instead.
bool uses12HourClock(const std::string& locale = userLocale());

}  // namespace tavi
