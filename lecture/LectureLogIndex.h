#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lecture/CalendarDay.h"
#include "lecture/DayClock.h"
#include "timer/Calendar.h"

namespace tavi {

// Where each day's lines lie in the lecture log, so that showing a day reads only those lines.
// Built by one pass over the file that reads no JSON (only each line's time), then kept up with
// the lines appended since; a file replaced or cut short is read again from its start.
class LectureLogIndex {
 public:
  LectureLogIndex(std::filesystem::path file, const Calendar& calendar);

  // Reads what was added to the file since the last call; true when the days' lines changed.
  // A missing or unreadable file has no days.
  bool refresh();

  // The days with at least one line, earliest first.
  std::vector<CalendarDay> days() const;
  bool has(CalendarDay day) const { return days_.count(day) > 0; }
  std::optional<CalendarDay> latest() const;
  // The nearest day with lines before or after `day`.
  std::optional<CalendarDay> before(CalendarDay day) const;
  std::optional<CalendarDay> after(CalendarDay day) const;

  struct Lines {
    std::vector<std::string> day;
    // The lines after the day's last one, up to and including the next start.
    std::vector<std::string> following;
  };
  // The day's lines as they stand in the file now (read again from it).
  Lines linesOf(CalendarDay day) const;

  const std::filesystem::path& file() const { return file_; }
  DayClock& clock() { return clock_; }

 private:
  struct Range {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
  };

  void clear();
  void add(CalendarDay day, std::uint64_t begin, std::uint64_t end);

  std::filesystem::path file_;
  DayClock clock_;
  std::map<CalendarDay, std::vector<Range>> days_;
  // The file read so far: which one (device and inode), and how far (to the end of its last
  // whole line).
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  std::uint64_t read_ = 0;
  // The last bytes read (the whole last line, as a rule): different bytes there mean the file was
  // rewritten in place.
  std::string seen_;
  // The day of the last line with a time, for the lines without one that follow it.
  std::optional<CalendarDay> lastDay_;
  // The day of the last start not yet ended: its later lines are shown with it, also past midnight.
  std::optional<CalendarDay> openDay_;
};

}  // namespace tavi
