/*
 * Turns one day's log lines into practices by passing them, in the order written, through a small
 * state machine. A start line opens a practice, the lines after it add marks, a label and a newer
 * planned end, and an end line, another start or the end of the log closes it. The day's own lines
 * go first; the lines after them can complete the open practice but never begin one. What closed a
 * practice decides both its ending and its stop time.
 */
#include "lecture/LectureDay.h"

#include <algorithm>
#include <cmath>

#include "outputs/LectureLogLine.h"

namespace tavi {

std::string_view LecturePractice::rawValue(Ending ending) {
  switch (ending) {
    case Ending::ended: return "ended";
    case Ending::early: return "early";
    case Ending::unrecorded: return "unrecorded";
    case Ending::running: return "running";
  }
  return "ended";
}

namespace {

// The line's planned end: of the three days around the line, the one that puts that clock time
// nearest to the line (a practice is never longer than three hours).
std::optional<Date> plannedEnd(const LectureLogLine& line, DayClock& clock) {
  if (!line.endMinute) return std::nullopt;
  const long long serial = clock.dayOf(line.at).serial();
  std::optional<Date> best;
  // A clock time carries no date. For a line at 23:30 with the end 00:20, the same day puts the
  // end 23 h 10 min back and the next day 50 minutes ahead, so the next day wins.
  for (long long offset : {-1, 0, 1}) {
    const Date candidate = clock.at(CalendarDay::fromSerial(serial + offset), *line.endMinute);
    if (!best || std::fabs(candidate - line.at) < std::fabs(*best - line.at)) best = candidate;
  }
  return best;
}

// Start and end give none: they open and close a practice instead of marking a moment in it.
std::optional<LectureMark::Kind> markKind(CueKind cue) {
  switch (cue) {
    case CueKind::changed: return LectureMark::Kind::changed;
    case CueKind::warn10: return LectureMark::Kind::warn10;
    case CueKind::warn5: return LectureMark::Kind::warn5;
    case CueKind::special: return LectureMark::Kind::special;
    case CueKind::start:
    case CueKind::end: break;
  }
  return std::nullopt;
}

class Reader {
 public:
  Reader(LectureDay& out, DayClock& clock) : out_(out), clock_(clock) {}

  // False once the lines no longer belong to the day.
  bool take(const LectureLogLine& line, bool following) {
    if (line.cue == CueKind::start) {
      // A start with a practice still open means that no end was logged. Closing comes before the
      // `following` check, so that a later day's start still settles this day's last practice.
      if (open_) closeAt(line.at);
      if (following) return false;
      // A start on another day opens nothing, and the lines after it are then ignored until a
      // start on this day.
      if (clock_.dayOf(line.at) == out_.day) begin(line);
      return true;
    }
    // With nothing open, a following line has nothing to complete and reading stops.
    if (!open_) return !following;
    LecturePractice& practice = out_.practices.back();
    // The latest time is kept, not the newest line's, in case the lines' times run backwards.
    lastSeen_ = std::max(lastSeen_, line.at);
    // A line without a readable end leaves the earlier planned end standing.
    if (const auto end = plannedEnd(line, clock_)) practice.finalEnd = end;
    if (line.cue == CueKind::end) {
      practice.stop = line.at;
      practice.ending = LecturePractice::Ending::ended;
      open_ = false;
      return !following;
    }
    if (const auto kind = markKind(line.cue))
      practice.marks.push_back({*kind, line.at, line.cue == CueKind::changed ? line.delta : std::nullopt,
                                plannedEnd(line, clock_)});
    if (line.label) practice.label = line.label;
    return true;
  }

  // The log goes no further.
  void finish(Date now, std::optional<bool> timerRuns) {
    if (!open_) return;
    LecturePractice& practice = out_.practices.back();
    // With a planned end of 15:00 and `now` at 14:40 the practice is running and stops at 14:40
    // for the moment; from 15:00 on it is unrecorded and stops at its last line. An unknown timer
    // counts as running.
    if (practice.finalEnd && now < *practice.finalEnd && timerRuns.value_or(true)) {
      practice.ending = LecturePractice::Ending::running;
      practice.stop = std::max(now, lastSeen_);
    } else {
      practice.ending = LecturePractice::Ending::unrecorded;
      practice.stop = lastSeen_;
    }
    open_ = false;
  }

 private:
  void begin(const LectureLogLine& line) {
    LecturePractice practice;
    practice.start = line.at;
    practice.plannedEnd = plannedEnd(line, clock_);
    practice.finalEnd = practice.plannedEnd;
    practice.stop = line.at;
    practice.label = line.label;
    out_.practices.push_back(std::move(practice));
    lastSeen_ = line.at;
    open_ = true;
  }

  // The next line came at `next` with the practice still open.
  void closeAt(Date next) {
    LecturePractice& practice = out_.practices.back();
    // With a planned end of 15:00, a next start at 14:40 means it was cut short at 14:40. A next
    // start at 15:10 says nothing about the real end, so the last line's time is used.
    if (practice.finalEnd && next < *practice.finalEnd) {
      practice.ending = LecturePractice::Ending::early;
      practice.stop = std::max(next, lastSeen_);
    } else {
      practice.ending = LecturePractice::Ending::unrecorded;
      practice.stop = lastSeen_;
    }
    open_ = false;
  }

  LectureDay& out_;
  DayClock& clock_;
  bool open_ = false;
  Date lastSeen_ = 0;
};

}  // namespace

double LectureDay::totalSeconds() const {
  double total = 0;
  for (const auto& practice : practices) total += practice.seconds();
  return total;
}

LectureDay LectureDay::build(CalendarDay day, const std::vector<std::string>& dayLines,
                             const std::vector<std::string>& following, DayClock& clock, Date now,
                             std::optional<bool> timerRuns) {
  LectureDay out;
  out.day = day;
  Reader reader(out, clock);
  for (const auto& text : dayLines) {
    if (const auto line = LectureLogLine::parse(text))
      reader.take(*line, false);
    else
      ++out.skippedLines;
  }
  for (const auto& text : following) {
    const auto line = LectureLogLine::parse(text);
    // When `take` returns false no practice is open, so `finish` can be left out. Unreadable lines
    // here are not counted, as they are not the day's own.
    if (line && !reader.take(*line, true)) return out;
  }
  reader.finish(now, timerRuns);
  return out;
}

}  // namespace tavi
