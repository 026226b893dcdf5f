#include "outputs/ChimeKind.h"

#include "base/SettingsCatalogue.h"

namespace tavi {

namespace {
// The catalogue lists the sounds in the order of the cases.
const SettingChoice& choiceOf(ChimeKind kind) { return SettingsCatalogue::chime().choices.at(static_cast<std::size_t>(kind)); }
}  // namespace

std::string_view rawValue(ChimeKind kind) { return SettingsCatalogue::chime().raw(static_cast<std::size_t>(kind)); }

std::optional<ChimeKind> chimeKindFromRaw(std::string_view raw) {
  // Reuses rawValue, so both directions agree; a kind missing from chimeKindAllCases could be
  // written but never read back.
  for (ChimeKind kind : chimeKindAllCases)
    if (rawValue(kind) == raw) return kind;
  return std::nullopt;
}

std::string title(ChimeKind kind) { return choiceOf(kind).text(); }

}  // namespace tavi
