#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "timer/Cue.h"
#include "timer/CueKind.h"
#include "timer/Date.h"
#include "timer/Phase.h"
#include "timer/Snapshot.h"

namespace tavi {

// One line of the lecture log (lecture-log.jsonl): compact JSON, one object a cue, written by the
// log sink and read back by the lecture's day picture.
struct LectureLogLine {
  Date at = 0;
  CueKind cue = CueKind::start;
  Phase phase = Phase::hidden;
  // The planned end as the wall clock showed it, in minutes after midnight.
  std::optional<int> endMinute;
  std::optional<int> delta;
  std::optional<std::string> label;

  bool operator==(const LectureLogLine&) const = default;

  // The line for `cue` in the state `snap`, with its line feed: "at" in ISO 8601 UTC, "cue",
  // "phase", then the planned end as the clock shows it, the change's minutes and the label,
  // each only when there is one.
  static std::string written(const Snapshot& snap, const Cue& cue);

  // None for a line that is not a JSON object, or lacks "at", "cue" or "phase", or holds one
  // that does not read; a key that is optional and does not read is left out.
  static std::optional<LectureLogLine> parse(std::string_view line);

  // Clock text "9:05" or "14:30" as minutes after midnight.
  static std::optional<int> parseClock(std::string_view text);
  // Where the line's time is, found without reading the JSON: the text after `"at":"`. The log
  // sink's compact JSON always writes it so, and inside a JSON string a quote is always escaped.
  static std::optional<Date> quickTime(std::string_view line);
  // The line's cue, found the same way.
  static std::optional<CueKind> quickCue(std::string_view line);
};

}  // namespace tavi
