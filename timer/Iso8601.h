#pragma once

#include <string>

#include "timer/Date.h"

namespace tavi {

// ISO 8601 internet date-time in UTC to whole seconds, e.g. "2026-03-04T01:30:00Z".
std::string iso8601UTC(Date date);

}  // namespace tavi
