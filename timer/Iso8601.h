#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "timer/Date.h"

namespace tavi {

// ISO 8601 internet date-time in UTC to whole seconds, e.g. "2026-03-04T01:30:00Z".
std::string iso8601UTC(Date date);
// That form read back, exactly (a day that exists, years 1 to 9999, a leap second allowed);
// none for any other text.
std::optional<Date> dateFromIso8601UTC(std::string_view text);

}  // namespace tavi
