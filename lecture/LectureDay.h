#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lecture/CalendarDay.h"
#include "lecture/DayClock.h"
#include "lecture/LecturePractice.h"
#include "timer/Date.h"

namespace tavi {

// The practices that started on one day, read from the lecture log.
struct LectureDay {
  CalendarDay day;
  std::vector<LecturePractice> practices;
  // Lines of that day that were not valid JSON or lacked a key, and so were passed over.
  int skippedLines = 0;

  bool operator==(const LectureDay&) const = default;

  double totalSeconds() const;

  // The day from the log's lines of that day in the order written and the lines after them up to
  // the next start (they finish a practice that ran past midnight, and say when one without an
  // end stopped). A line that does not read is skipped. The log's last practice still runs while
  // its planned end is ahead of `now` and, where the running timer is known, `timerRuns` says a
  // practice runs: a practice ended early writes no line.
  static LectureDay build(CalendarDay day, const std::vector<std::string>& dayLines,
                          const std::vector<std::string>& following, DayClock& clock, Date now,
                          std::optional<bool> timerRuns = std::nullopt);
};

}  // namespace tavi
