#pragma once

#include <optional>
#include <string_view>

namespace tavi {

// What the music status text is about; the control window unfolds its music part on warn
// and error.
enum class MusicStatusKind { none, loading, ready, playing, warn, error };

inline std::string_view rawValue(MusicStatusKind k) {
  switch (k) {
    case MusicStatusKind::none: return "none";
    case MusicStatusKind::loading: return "loading";
    case MusicStatusKind::ready: return "ready";
    case MusicStatusKind::playing: return "playing";
    case MusicStatusKind::warn: return "warn";
    case MusicStatusKind::error: return "error";
  }
  return "none";
}

inline std::optional<MusicStatusKind> musicStatusKindFromRaw(std::string_view raw) {
  for (MusicStatusKind k : {MusicStatusKind::none, MusicStatusKind::loading, MusicStatusKind::ready,
                            MusicStatusKind::playing, MusicStatusKind::warn, MusicStatusKind::error})
    if (rawValue(k) == raw) return k;
  return std::nullopt;
}

}  // namespace tavi
