#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavi {

// What opening a file as audio tells: its decoded length and rate, and its title tag as written.
struct AudioFileInfo {
  std::int64_t frames = 0;
  double sampleRate = 0;
  std::optional<std::string> title;

  double seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0; }
  bool operator==(const AudioFileInfo&) const = default;
};

}  // namespace tavi
