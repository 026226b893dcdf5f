#include "outputs/LogSink.h"

#include "base/FileWrite.h"
#include "base/SupportPaths.h"
#include "outputs/LectureLogLine.h"

namespace tavi {

LogSink::LogSink(const std::filesystem::path& dir) : url_(dir / fileName) { createPrivateDirectories(dir); }

void LogSink::receive(Snapshot snap, std::optional<Cue> cue) {
  if (!cue) return;
  // The teacher's record: never cut, never rotated.
  appendOrCreate(url_, LectureLogLine::written(snap, *cue));
}

}  // namespace tavi
