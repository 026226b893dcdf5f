#pragma once

#include <string>

namespace tavi {

// The capsule's music line.
class MusicDisplay {
 public:
  virtual ~MusicDisplay() = default;
  // "playing", "paused", "fading", "stopped" or "off".
  virtual void music(const std::string& state) = 0;
  // The title of what is playing.
  virtual void song(const std::string& title) = 0;
};

}  // namespace tavi
