/*
 * Reads ICU's default zone and keeps only its id as UTF-8 text; the zone object is freed on
 * return.
 */
#include "timer/Calendar.h"

#include <memory>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace tavi {

Calendar Calendar::current() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  zone->getID(id);
  Calendar calendar;
  id.toUTF8String(calendar.timeZone);
  return calendar;
}

}  // namespace tavi
