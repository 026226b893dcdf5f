#include "timer/Iso8601.h"

#include <cmath>
#include <ctime>

#include "base/DecimalText.h"

namespace tavi {

std::string iso8601UTC(Date date) {
  // Whole seconds: the fraction is dropped, towards the earlier second.
  std::time_t seconds = static_cast<std::time_t>(std::floor(date));
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::optional<Date> dateFromIso8601UTC(std::string_view text) {
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z')
    return std::nullopt;
  const auto year = digitsValue(text.substr(0, 4)), month = digitsValue(text.substr(5, 2)),
             day = digitsValue(text.substr(8, 2)), hour = digitsValue(text.substr(11, 2)),
             minute = digitsValue(text.substr(14, 2)), second = digitsValue(text.substr(17, 2));
  if (!year || !month || !day || !hour || !minute || !second || *year < 1 || *month < 1 || *month > 12 ||
      *hour > 23 || *minute > 59 || *second > 60)
    return std::nullopt;
  std::tm utc{};
  utc.tm_year = *year - 1900;
  utc.tm_mon = *month - 1;
  utc.tm_mday = *day;
  utc.tm_hour = *hour;
  utc.tm_min = *minute;
  const std::time_t seconds = ::timegm(&utc);
  // timegm carries a day past the month's end into the next month: such a day does not exist.
  if (utc.tm_mday != *day || utc.tm_mon != *month - 1) return std::nullopt;
  return static_cast<Date>(seconds) + *second;
}

}  // namespace tavi
