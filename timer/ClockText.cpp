/*
 * Turns an instant into clock text in the calendar's zone. The fixed form goes through hourMinute;
 * the display form uses an ICU pattern in the global edition and falls back to the fixed form
 * elsewhere, or when the formatter cannot be built. uses12HourClock picks the pattern, by default
 * for the locale that userLocale reads from the environment.
 */
#include "timer/ClockText.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "base/AppInfo.h"
#include "base/Edition.h"

namespace tavi {

namespace {
// Returns a new zone that the caller must own; both callers pass it to an ICU object that adopts
// it.
icu::TimeZone* createZone(const Calendar& calendar) {
  return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone));
}

// ICU counts in milliseconds, Date in seconds.
UDate icuDate(Date date) { return date * 1000.0; }

struct HourMinute {
  int hour = 0;
  int minute = 0;
};

// A component ICU cannot give stays 0.
HourMinute hourMinute(Date date, const Calendar& calendar) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(
      icu::Calendar::createInstance(createZone(calendar), icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return {};
  // ICU calls do nothing once status holds a failure, so the single check after the last get
  // covers setTime and both reads.
  cal->setTime(icuDate(date), status);
  int hour = cal->get(UCAL_HOUR_OF_DAY, status);
  int minute = cal->get(UCAL_MINUTE, status);
  if (U_FAILURE(status)) return {};
  return {hour, minute};
}
}  // namespace

std::string formatClock(Date date, const Calendar& calendar) {
  auto [hour, minute] = hourMinute(date, calendar);
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", hour, minute);
  return text;
}

std::string formatClockDisplay(Date date, const Calendar& calendar) {
  if (!Edition::current().isGlobal()) return formatClock(date, calendar);
  UErrorCode status = U_ZERO_ERROR;
  // The fixed POSIX locale keeps the marker "AM"/"PM" whatever the user's language.
  icu::SimpleDateFormat formatter(icu::UnicodeString(uses12HourClock() ? u"h:mm a" : u"HH:mm"),
                                  icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return formatClock(date, calendar);
  // The formatter takes ownership of the zone, so it is not deleted here.
  formatter.adoptTimeZone(createZone(calendar));
  icu::UnicodeString text;
  formatter.format(icuDate(date), text);
  std::string result;
  return text.toUTF8String(result);
}

std::string userLocale() {
  std::string value;
  // An empty variable counts as unset, as in POSIX.
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    if (const char* v = std::getenv(name); v && *v) {
      value = v;
      break;
    }
  }
  // "ko_KR.UTF-8" becomes "ko_KR"; when neither character occurs, npos keeps the whole value.
  std::string id = value.substr(0, value.find_first_of(".@"));
  if (id.empty() || id == "C" || id == "POSIX") return "en_US_POSIX";
  return id;
}

bool uses12HourClock(const std::string& locale) {
  if (!AppInfo::main().bundleIdentifier()) {
    if (const char* cycle = std::getenv("TAVI_TEST_HOUR_CYCLE"))
      return std::string_view(cycle) == "12";
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.c_str()), status));
  if (U_FAILURE(status)) return false;
  // "j" stands for the locale's preferred hour; "a" in the answer is a day-period marker.
  icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"j"), status);
  return U_SUCCESS(status) && pattern.indexOf(u'a') >= 0;
}

}  // namespace tavi
