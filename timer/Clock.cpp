/*
 * Converts the system clock's time since its epoch to fractional seconds.
 */
#include "timer/Clock.h"

#include <chrono>

namespace tavi {

Date wallClockNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace tavi
