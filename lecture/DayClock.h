#pragma once

#include <memory>

#include <unicode/calendar.h>

#include "lecture/CalendarDay.h"
#include "timer/Calendar.h"
#include "timer/Date.h"

namespace tavi {

// Days and times of day in one time zone. Remembers the last day it was asked about, because a
// log is read in order and most of its lines fall on the day of the line before.
class DayClock {
 public:
  explicit DayClock(const Calendar& calendar);

  // The day `instant` falls on in the zone.
  CalendarDay dayOf(Date instant);
  // The first instant of `day` (its midnight, or the first time the zone's clocks show that day).
  Date startOf(CalendarDay day);
  // The instant the wall clock shows `minuteOfDay` minutes after midnight on `day`; a time a
  // change of the clocks skipped is read as ICU reads it, one hour later.
  Date at(CalendarDay day, int minuteOfDay);

 private:
  std::unique_ptr<icu::Calendar> calendar_;
  CalendarDay knownDay_;
  Date knownStart_ = 0;
  Date knownEnd_ = 0;
};

}  // namespace tavi
