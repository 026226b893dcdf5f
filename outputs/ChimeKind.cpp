/*
 * Maps end sounds to their identifier strings and menu texts, and reads an identifier back.
 */
#include "outputs/ChimeKind.h"

#include "base/Edition.h"

namespace tavi {

std::string_view rawValue(ChimeKind kind) {
  switch (kind) {
    case ChimeKind::glass: return "glass";
    case ChimeKind::tink: return "tink";
    case ChimeKind::twoTone: return "twoTone";
  }
  return "twoTone";
}

std::optional<ChimeKind> chimeKindFromRaw(std::string_view raw) {
  // Reuses rawValue, so both directions agree; a kind missing from chimeKindAllCases could be
  // written but never read back.
  for (ChimeKind kind : chimeKindAllCases)
    if (rawValue(kind) == raw) return kind;
  return std::nullopt;
}

std::string title(ChimeKind kind) {
  switch (kind) {
    case ChimeKind::glass: return "① Glass";
    case ChimeKind::tink: return "② Tink";
    case ChimeKind::twoTone: return loc("③ 두 음 차임", "③ Two-tone chime");
  }
  return {};
}

}  // namespace tavi
