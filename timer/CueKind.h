/*
 * Maps cue kinds to fixed text names and back. The reverse lookup compares against rawValue, so
 * each name is written once, but a new kind must also join the loop's list.
 */
#pragma once

#include <optional>
#include <string_view>

namespace tavi {

enum class CueKind { start, changed, warn10, warn5, end, special };

inline std::string_view rawValue(CueKind k) {
  switch (k) {
    case CueKind::start: return "start";
    case CueKind::changed: return "changed";
    case CueKind::warn10: return "warn10";
    case CueKind::warn5: return "warn5";
    case CueKind::end: return "end";
    case CueKind::special: return "special";
  }
  // Reached only by a value outside the enumerators.
  return "start";
}

inline std::optional<CueKind> cueKindFromRaw(std::string_view raw) {
  for (CueKind k : {CueKind::start, CueKind::changed, CueKind::warn10, CueKind::warn5,
                    CueKind::end, CueKind::special})
    if (rawValue(k) == raw) return k;
  return std::nullopt;
}

}  // namespace tavi
