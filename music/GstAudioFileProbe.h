#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "music/AudioFileProbe.h"

namespace tavi {

// Opens files with GStreamer on worker threads: a file is playable when its decoder prerolls an
// audio stream of known, non-zero length in time. Answers arrive through the default GLib main
// context, which the main thread runs.
class GstAudioFileProbe final : public AudioFileProbe {
 public:
  static constexpr std::chrono::milliseconds defaultTimeout{5000};

  // `timeout` bounds the wait for one file, so a file that stalls its decoder counts as unplayable.
  explicit GstAudioFileProbe(std::chrono::milliseconds timeout = defaultTimeout);

  [[nodiscard]] Ticket probe(std::vector<std::filesystem::path> files, Done done) override;

  // One file, on the calling thread.
  static std::optional<AudioFileInfo> open(const std::filesystem::path& file, std::chrono::milliseconds timeout);

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace tavi
