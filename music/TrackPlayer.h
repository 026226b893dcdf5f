#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "music/SegmentEnd.h"

namespace tavi {

// The audio output of the folder player: plays one segment of one file at a time, from a frame to
// the end of the file. Main thread only; its reports arrive on the main thread.
class TrackPlayer {
 public:
  using Done = std::function<void(SegmentEnd)>;

  virtual ~TrackPlayer() = default;

  // Replaces whatever plays with `file` from `startFrame` (at the file's `sampleRate`) to its end.
  // `done` runs once when the segment ends; a stopped or replaced segment may never call it.
  virtual void play(const std::filesystem::path& file, std::int64_t startFrame, double sampleRate, Done done) = 0;
  // Stops the segment at once and releases the output.
  virtual void stop() = 0;
  // Linear gain, 0...1; kept for the segments to come.
  virtual void setVolume(float volume) = 0;
  // Frames of the segment played so far; none when the output cannot tell (not playing yet).
  virtual std::optional<std::int64_t> playedFrames() const = 0;
  // Offline players only: the next `frames` frames of the output, interleaved 32-bit float
  // samples, silence where no segment plays; none for a player with a real output or on a failure.
  virtual std::optional<std::vector<float>> renderOffline(std::uint32_t frames) = 0;

  // The output device or its format changed.
  std::function<void()> onOutputChanged;
};

}  // namespace tavi
