/*
 * Maps the music source choice to text and back; the parser tries its listed kinds through
 * rawValue, so a new kind must join both functions.
 */
#pragma once

#include <optional>
#include <string_view>

namespace tavi {

// Where the practice music comes from.
enum class MusicSourceKind { youtube, files };

inline std::string_view rawValue(MusicSourceKind k) {
  return k == MusicSourceKind::files ? "files" : "youtube";
}

inline std::optional<MusicSourceKind> musicSourceKindFromRaw(std::string_view raw) {
  for (MusicSourceKind k : {MusicSourceKind::youtube, MusicSourceKind::files})
    if (rawValue(k) == raw) return k;
  return std::nullopt;
}

}  // namespace tavi
