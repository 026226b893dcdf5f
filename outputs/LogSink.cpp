#include "outputs/LogSink.h"

#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/FileWrite.h"
#include "timer/ClockText.h"
#include "timer/Iso8601.h"

namespace tavi {

LogSink::LogSink(const std::filesystem::path& dir) : url_(dir / fileName) {
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
}

void LogSink::receive(Snapshot snap, std::optional<Cue> cue) {
  if (!cue) return;
  nlohmann::json line = {
      {"at", iso8601UTC(cue->at)},
      {"cue", rawValue(cue->kind)},
      {"phase", rawValue(snap.phase)},
  };
  if (snap.end) line["end"] = formatClock(*snap.end, Calendar::current());
  if (cue->delta) line["delta"] = *cue->delta;
  if (snap.label) line["label"] = *snap.label;
  // A label with broken UTF-8 (a stray byte from a link) is kept with U+FFFD in its place
  // rather than losing the record that the practice ran.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  appendOrCreate(url_, text);
}

}  // namespace tavi
