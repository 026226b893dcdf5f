/*
 * Translates between instants in seconds and days or minutes of the day in one zone, through a
 * single ICU calendar. Finding the day of an instant also works out where that day starts and
 * ends, and later instants inside those bounds are answered without ICU. Each conversion that
 * reaches ICU overwrites the shared calendar's fields, so calls on one object must not overlap.
 */
#include "lecture/DayClock.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace tavi {

DayClock::DayClock(const Calendar& calendar) {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone, so it is not deleted here.
  auto* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone));
  calendar_ = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale::getRoot(), status);
  // A failing calendar leaves the default zone in its place, which still gives whole days.
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    calendar_ = std::make_unique<icu::GregorianCalendar>(status);
  }
  // Before 1582 the proleptic Gregorian calendar, as the log's dates are.
  if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(calendar_.get()))
    gregorian->setGregorianChange(-1e300, status);
}

CalendarDay DayClock::dayOf(Date instant) {
  if (knownEnd_ > knownStart_ && instant >= knownStart_ && instant < knownEnd_) return knownDay_;
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(instant * 1000.0, status);
  // ICU counts months from 0, CalendarDay from 1.
  const CalendarDay day{calendar_->get(UCAL_YEAR, status), calendar_->get(UCAL_MONTH, status) + 1,
                        calendar_->get(UCAL_DATE, status)};
  if (U_FAILURE(status)) return CalendarDay::fromSerial(static_cast<long long>(instant / 86400.0));
  knownDay_ = day;
  knownStart_ = startOf(day);
  // Taken from the start of the next day rather than by adding 24 hours, so days of 23 or 25 hours
  // get their true end.
  knownEnd_ = startOf(CalendarDay::fromSerial(day.serial() + 1));
  return day;
}

Date DayClock::startOf(CalendarDay day) { return at(day, 0); }

Date DayClock::at(CalendarDay day, int minuteOfDay) {
  UErrorCode status = U_ZERO_ERROR;
  // Setting the six fields leaves the milliseconds of an earlier setTime in place; clearing first
  // keeps them out of the result.
  calendar_->clear();
  calendar_->set(day.year, day.month - 1, day.day, minuteOfDay / 60, minuteOfDay % 60, 0);
  const UDate millis = calendar_->getTime(status);
  if (U_FAILURE(status)) return static_cast<double>(day.serial()) * 86400.0 + minuteOfDay * 60.0;
  return millis / 1000.0;
}

}  // namespace tavi
