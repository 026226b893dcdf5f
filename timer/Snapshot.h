/*
 * Carries the timer's state to the sinks as one comparable value whose defaults describe an idle
 * timer.
 */
#pragma once

#include <optional>
#include <string>

#include "timer/Date.h"
#include "timer/Phase.h"

namespace tavi {

struct Snapshot {
  Phase phase = Phase::hidden;
  std::optional<Date> end;
  // Set together with changedAt, when a change is announced.
  std::optional<Date> prevEnd;
  std::optional<Date> changedAt;
  int remain = 0;
  std::optional<std::string> label;

  bool wantsAwake() const { return phase != Phase::hidden; }
  bool operator==(const Snapshot&) const = default;
};

}  // namespace tavi
