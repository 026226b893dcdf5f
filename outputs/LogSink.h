#pragma once

#include <filesystem>
#include <optional>

#include "timer/CueSink.h"

namespace tavi {

// Appends a line per cue to lecture-log.jsonl, in the form LectureLogLine writes and reads.
class LogSink final : public CueSink {
 public:
  static constexpr const char* fileName = "lecture-log.jsonl";

  // Creates `dir` (0700) if needed; failing to is noticed only as lines that cannot be written.
  explicit LogSink(const std::filesystem::path& dir);

  void receive(Snapshot snap, std::optional<Cue> cue) override;

  const std::filesystem::path& url() const { return url_; }

 private:
  std::filesystem::path url_;
};

}  // namespace tavi
