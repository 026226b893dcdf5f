/*
 * Maps phases to text names and back by exact match; text that matches no name gives nullopt, not
 * a default phase.
 */
#pragma once

#include <optional>
#include <string_view>

namespace tavi {

enum class Phase { hidden, run, end };

inline std::string_view rawValue(Phase p) {
  switch (p) {
    case Phase::hidden: return "hidden";
    case Phase::run: return "run";
    case Phase::end: return "end";
  }
  return "hidden";
}

inline std::optional<Phase> phaseFromRaw(std::string_view raw) {
  for (Phase p : {Phase::hidden, Phase::run, Phase::end})
    if (rawValue(p) == raw) return p;
  return std::nullopt;
}

}  // namespace tavi
