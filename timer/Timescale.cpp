/*
 * Turns a speed text into a clock factor, and a factor into its clock and real-time tick interval.
 */
#include "timer/Timescale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tavi {

double clockFactor(const char* value) {
  if (!value) return 1;
  const char* first = value;
  const char* last = value + std::strlen(value);
  // from_chars accepts no leading plus, so one is skipped here.
  if (first != last && *first == '+') ++first;
  double factor = 0;
  auto [end, ec] = std::from_chars(first, last, factor, std::chars_format::general);
  // An infinite or undefined speed would stop the clock making sense.
  if (ec != std::errc() || end != last || !std::isfinite(factor) || factor <= 1) return 1;
  return factor;
}

// Factor 10 gives 0.1 real seconds; 60 would give 0.0167 and is held at 0.05.
double tickInterval(double factor) { return std::max(0.05, 1.0 / factor); }

std::shared_ptr<Clock> makeClock(double factor) {
  if (factor > 1) return std::make_shared<ScaledClock>(factor);
  return std::make_shared<SystemClock>();
}

}  // namespace tavi
