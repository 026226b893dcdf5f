#pragma once

#include <optional>
#include <string_view>

#include "base/SettingsCatalogue.h"

namespace tavi {

// Where the practice music comes from.
enum class MusicSourceKind { youtube, files };

// The catalogue lists the sources in the order of the cases.
inline std::string_view rawValue(MusicSourceKind k) {
  return SettingsCatalogue::musicSource().raw(static_cast<std::size_t>(k));
}

inline std::optional<MusicSourceKind> musicSourceKindFromRaw(std::string_view raw) {
  for (MusicSourceKind k : {MusicSourceKind::youtube, MusicSourceKind::files})
    if (rawValue(k) == raw) return k;
  return std::nullopt;
}

}  // namespace tavi
