#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "timer/CueKind.h"
#include "timer/Date.h"
#include "timer/Phase.h"

namespace tavi {

// One line of the lecture log, as the log sink writes it.
struct LectureLine {
  Date at = 0;
  CueKind cue = CueKind::start;
  Phase phase = Phase::hidden;
  // The planned end as the wall clock showed it, in minutes after midnight.
  std::optional<int> endMinute;
  std::optional<int> delta;
  std::optional<std::string> label;

  bool operator==(const LectureLine&) const = default;

  // None for a line that is not a JSON object, or lacks "at", "cue" or "phase", or holds one
  // that does not read; a key that is optional and does not read is left out.
  static std::optional<LectureLine> parse(std::string_view line);

  // "2026-03-04T01:30:00Z" as seconds since 1970; none for any other form.
  static std::optional<Date> parseTime(std::string_view text);
  // Clock text "9:05" or "14:30" as minutes after midnight.
  static std::optional<int> parseClock(std::string_view text);
  // Where the line's time is, found without reading the JSON: the text after `"at":"`. The log
  // sink's compact JSON always writes it so, and inside a JSON string a quote is always escaped.
  static std::optional<Date> quickTime(std::string_view line);
  // The line's cue, found the same way.
  static std::optional<CueKind> quickCue(std::string_view line);
};

}  // namespace tavi
