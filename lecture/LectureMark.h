#pragma once

#include <optional>

#include "timer/Date.h"

namespace tavi {

// A moment inside a practice: a change of its end, a warning, or a special cue.
struct LectureMark {
  enum class Kind { changed, warn10, warn5, special };

  Kind kind = Kind::changed;
  Date at = 0;
  // Minutes added (negative: taken away), for a change.
  std::optional<int> delta;
  // The planned end after this moment, when the line gave one.
  std::optional<Date> end;

  bool operator==(const LectureMark&) const = default;
};

}  // namespace tavi
