#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "music/AudioFileInfo.h"

namespace tavi {

// Opens audio files away from the main thread: a file is playable when it has a decodable audio
// stream with a known, non-zero length.
class AudioFileProbe {
 public:
  // One entry per file, in the order asked; none for a file that is not playable.
  using Results = std::vector<std::optional<AudioFileInfo>>;
  using Done = std::function<void(Results)>;
  // Keeps a probe's answer wanted. Dropping it drops the answer and the files not yet opened.
  using Ticket = std::shared_ptr<void>;

  virtual ~AudioFileProbe() = default;
  // `done` runs later on the main thread, unless the ticket is gone by then.
  [[nodiscard]] virtual Ticket probe(std::vector<std::filesystem::path> files, Done done) = 0;
};

}  // namespace tavi
