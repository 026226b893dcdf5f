#include "timer/Iso8601.h"

#include <cmath>
#include <ctime>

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

}  // namespace tavi
