#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lecture/LectureMark.h"
#include "timer/Date.h"

namespace tavi {

// One practice as the lecture log tells it, from its start line to its end.
struct LecturePractice {
  // How the practice stopped.
  enum class Ending {
    // An end line: the countdown ran out.
    ended,
    // No end line, and the next line of the log came before the planned end: the teacher ended
    // it (or started another) at that line.
    early,
    // No end line, and nothing tells when it stopped (the application was quit, or the next line
    // came after the planned end): drawn up to its last line.
    unrecorded,
    // The log's last practice, its planned end still ahead.
    running,
  };

  Date start = 0;
  // The end planned at the start, and the last one planned (after every change).
  std::optional<Date> plannedEnd;
  std::optional<Date> finalEnd;
  // Where the practice stopped, or the last moment known of it.
  Date stop = 0;
  Ending ending = Ending::ended;
  std::optional<std::string> label;
  std::vector<LectureMark> marks;

  bool operator==(const LecturePractice&) const = default;

  double seconds() const { return stop > start ? stop - start : 0; }
  static std::string_view rawValue(Ending ending);
};

}  // namespace tavi
