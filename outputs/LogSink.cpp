#include "outputs/LogSink.h"

#include <system_error>

#include "base/FileWrite.h"
#include "outputs/LectureLogLine.h"

namespace tavi {

LogSink::LogSink(const std::filesystem::path& dir) : url_(dir / fileName) {
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
}

void LogSink::receive(Snapshot snap, std::optional<Cue> cue) {
  if (!cue) return;
  appendOrCreate(url_, LectureLogLine::written(snap, *cue));
}

}  // namespace tavi
