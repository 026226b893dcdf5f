/*
 * Checks how a moment is turned into clock text: the fixed form in a calendar's zone, the choice
 * between 12 and 24 hours, the locale read from the environment, and the display form that
 * combines them. The fixture clears the variables that steer these choices before a test and
 * restores them afterwards, so the results do not depend on the machine's own locale settings.
 * Dates are built in UTC and read in another zone, which makes day changes and daylight saving
 * visible.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>

#include "base/AppInfo.h"
#include "base/Edition.h"
#include "timer/ClockText.h"

using namespace tavi;

namespace {

// timegm reads the fields as UTC whatever the machine's zone is. It works in whole seconds, so the
// fraction is added afterwards.
Date utc(int year, int month, int day, int hour, int minute, double second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return static_cast<Date>(::timegm(&tm)) + second;
}

std::optional<std::string> optionalText(const char* text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

const Calendar seoul{"Asia/Seoul"};
const Calendar newYork{"America/New_York"};
const Calendar utcCalendar{"UTC"};

// The locale and hour-cycle variables, cleared for each test and put back afterwards.
class ClockText : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG", "TAVI_TEST_HOUR_CYCLE"}) {
      // The value is copied before the variable is unset, because the pointer from getenv may not
      // stay valid after that. A null result is kept as nullopt, so that unset and empty remain
      // distinct.
      saved_[name] = optionalText(std::getenv(name));
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) set(name.c_str(), value);
  }

  static void set(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST_F(ClockText, FixedFormReadsHourAndMinuteInTheCalendarsZone) {
  struct Case {
    Calendar calendar;
    Date date;
    const char* expected;
  };
  // Seoul is nine hours ahead of UTC, so 15:07 becomes 0:07 on the next day. New York is five
  // hours behind in January (14:05 gives 9:05) but four in July (17:05 gives 13:05). An unknown
  // zone name is read as UTC.
  const Case cases[] = {
      {seoul, utc(2026, 3, 3, 15, 7), "0:07"},
      {seoul, utc(2026, 3, 4, 14, 59), "23:59"},
      {seoul, utc(2026, 3, 4, 3, 0), "12:00"},
      {seoul, utc(2026, 3, 4, 0, 5), "9:05"},
      // Seconds never round the minute up.
      {seoul, utc(2026, 3, 4, 3, 0, 59.9), "12:00"},
      {newYork, utc(2026, 1, 15, 14, 5), "9:05"},
      {newYork, utc(2026, 7, 1, 17, 5), "13:05"},
      {utcCalendar, utc(2026, 3, 4, 14, 30), "14:30"},
      {utcCalendar, utc(2026, 3, 4, 0, 0), "0:00"},
      {Calendar{"No/SuchZone"}, utc(2026, 3, 4, 14, 30), "14:30"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatClock(c.date, c.calendar), c.expected) << c.calendar.timeZone << " " << c.date;
}

TEST_F(ClockText, DefaultCalendarIsTheUsersZone) {
  EXPECT_FALSE(Calendar::current().timeZone.empty());
  // One date in winter and one in summer, so a zone with daylight saving is checked with both of
  // its offsets.
  for (Date date : {utc(2026, 1, 15, 14, 5), utc(2026, 7, 1, 23, 59)}) {
    auto seconds = static_cast<std::time_t>(date);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%d:%02d", local.tm_hour, local.tm_min);
    EXPECT_EQ(formatClock(date), expected);
  }
}

TEST_F(ClockText, HourCycleOfTheLocale) {
  const std::pair<const char*, bool> cases[] = {
      {"en_US", true}, {"ko_KR", true}, {"en_GB", false}, {"de_DE", false}};
  for (auto [locale, twelve] : cases) EXPECT_EQ(uses12HourClock(locale), twelve) << locale;
}

TEST_F(ClockText, TestHourCycleOverridesTheLocaleOutsideAnInstalledEdition) {
  // Of these values just "12" selects twelve hours. The empty string and "12h" still override the
  // locale, and give 24 hours even for en_US.
  const std::pair<const char*, bool> cases[] = {
      {"12", true}, {"24", false}, {"", false}, {"12h", false}};
  for (auto [value, twelve] : cases) {
    ::setenv("TAVI_TEST_HOUR_CYCLE", value, 1);
    for (const char* locale : {"en_US", "en_GB"})
      EXPECT_EQ(uses12HourClock(locale), twelve) << value << " " << locale;
  }
}

TEST_F(ClockText, TestHourCycleIsIgnoredInsideAnInstalledEdition) {
  (void)Edition::current();  // decided before the bundle identifier appears
  // The main AppInfo is shared by the whole process, so it is put back at the end. The checks are
  // EXPECT rather than ASSERT, so a failed one does not skip that step.
  AppInfo saved = AppInfo::main();
  AppInfo::setMain(AppInfo(nlohmann::json{{"CFBundleIdentifier", "kr.daveviduz.timer"}}));
  ::setenv("TAVI_TEST_HOUR_CYCLE", "24", 1);
  // In both checks the variable asks for the opposite of what the locale uses, so a result that
  // matches the locale shows that the variable was ignored.
  EXPECT_TRUE(uses12HourClock("en_US"));
  ::setenv("TAVI_TEST_HOUR_CYCLE", "12", 1);
  EXPECT_FALSE(uses12HourClock("de_DE"));
  AppInfo::setMain(saved);
}

TEST_F(ClockText, UserLocaleFromTheEnvironment) {
  struct Case {
    std::optional<std::string> lcAll, lcTime, lang;
    const char* expected;
  };
  // LC_ALL wins over LC_TIME, which wins over LANG, and an empty value counts as unset. The
  // encoding and the "@euro" modifier are cut off. C and POSIX give en_US_POSIX, as does having no
  // variable at all; C in LC_ALL still hides a LANG of ko_KR.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, "en_US_POSIX"},
      {"de_DE.UTF-8", "en_US.UTF-8", "ko_KR.UTF-8", "de_DE"},
      {std::nullopt, "en_GB.UTF-8", "ko_KR.UTF-8", "en_GB"},
      {"", "", "ko_KR.UTF-8", "ko_KR"},
      {std::nullopt, std::nullopt, "de_DE@euro", "de_DE"},
      {"C.UTF-8", std::nullopt, "ko_KR.UTF-8", "en_US_POSIX"},
      {std::nullopt, "POSIX", std::nullopt, "en_US_POSIX"},
  };
  for (const auto& c : cases) {
    set("LC_ALL", c.lcAll);
    set("LC_TIME", c.lcTime);
    set("LANG", c.lang);
    EXPECT_EQ(userLocale(), c.expected);
  }
}

TEST_F(ClockText, DisplayFormFollowsTheEdition) {
  struct Case {
    const char* hourCycle;  // nullptr: the user's locale decides
    const char* lcAll;
    Date date;
    const char* global;
  };
  // In Seoul 4:05 UTC is 13:05, or 1:05 PM. The 24-hour display form pads the hour to two digits
  // (07:05), while the 12-hour form does not.
  const Case cases[] = {
      {"12", nullptr, utc(2026, 3, 4, 4, 5), "1:05 PM"},
      {"12", nullptr, utc(2026, 3, 4, 0, 5), "9:05 AM"},
      {"12", nullptr, utc(2026, 3, 3, 15, 7), "12:07 AM"},
      {"24", nullptr, utc(2026, 3, 4, 4, 5), "13:05"},
      {"24", nullptr, utc(2026, 3, 3, 22, 5), "07:05"},
      {nullptr, "en_US.UTF-8", utc(2026, 3, 4, 4, 5), "1:05 PM"},
      {nullptr, "en_GB.UTF-8", utc(2026, 3, 3, 22, 5), "07:05"},
      {nullptr, "de_DE.UTF-8", utc(2026, 3, 4, 4, 5), "13:05"},
      // A Korean-language user still gets an English marker.
      {nullptr, "ko_KR.UTF-8", utc(2026, 3, 4, 4, 5), "1:05 PM"},
  };
  for (const auto& c : cases) {
    set("TAVI_TEST_HOUR_CYCLE", optionalText(c.hourCycle));
    set("LC_ALL", optionalText(c.lcAll));
    // Outside the global edition the display form must equal the fixed form, whatever the hour
    // cycle or locale of the case.
    std::string expected = Edition::current().isGlobal() ? c.global : formatClock(c.date, seoul);
    EXPECT_EQ(formatClockDisplay(c.date, seoul), expected) << (c.hourCycle ? c.hourCycle : c.lcAll);
  }
}
