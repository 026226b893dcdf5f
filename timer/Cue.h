#pragma once

#include <optional>

#include "timer/CueKind.h"
#include "timer/Date.h"

namespace tavi {

struct Cue {
  CueKind kind;
  Date at;
  // Minutes a change asked for; absent for every other kind (absent is not 0).
  std::optional<int> delta;

  bool operator==(const Cue&) const = default;
};

}  // namespace tavi
