#pragma once

#include <memory>

#include "timer/Clock.h"

namespace tavi {

// The clock speed asked for by TAVI_TIMESCALE: the whole text as a decimal number;
// anything else, and anything not above 1, gives 1 (the real clock).
double clockFactor(const char* value);
// The engine's tick: once per clock second, but at most twenty times a second.
double tickInterval(double factor);
std::shared_ptr<Clock> makeClock(double factor);

}  // namespace tavi
