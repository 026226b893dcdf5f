#pragma once

#include <cmath>

namespace tavi {

// A wall-clock instant in seconds since 1970-01-01 00:00:00 UTC.
using Date = double;

inline Date floorMinute(Date t) { return std::floor(t / 60.0) * 60.0; }
inline Date ceilMinute(Date t) { return std::ceil(t / 60.0) * 60.0; }

}  // namespace tavi
