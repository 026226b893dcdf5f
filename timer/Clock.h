/*
 * Supplies the time through one interface, so that code holding a Clock runs unchanged on real,
 * sped-up or hand-set time. The real and scaled clocks both read wallClockNow(), so a change of
 * the system time shows in them too.
 */
#pragma once

#include "timer/Date.h"

namespace tavi {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date now() const = 0;
};

// The current wall-clock time.
Date wallClockNow();

class SystemClock final : public Clock {
 public:
  Date now() const override { return wallClockNow(); }
};

// Runs `factor` times faster than real time, counted from its construction.
class ScaledClock final : public Clock {
 public:
  explicit ScaledClock(double factor) : origin_(wallClockNow()), factor_(factor) {}
  // With factor 60, 0.2 real seconds after the origin reads as origin + 12.
  Date now() const override { return origin_ + (wallClockNow() - origin_) * factor_; }
  Date origin() const { return origin_; }
  double factor() const { return factor_; }

 private:
  Date origin_;
  double factor_;
};

class FakeClock final : public Clock {
 public:
  explicit FakeClock(Date now) : now_(now) {}
  Date now() const override { return now_; }
  void setNow(Date now) { now_ = now; }
  void advance(double seconds) { now_ += seconds; }

 private:
  Date now_;
};

}  // namespace tavi
