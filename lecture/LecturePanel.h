#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lecture/CalendarDay.h"
#include "lecture/LectureDay.h"
#include "lecture/LectureLogIndex.h"
#include "lecture/PngWriter.h"
#include "timer/Calendar.h"
#include "timer/Clock.h"

namespace tavi {

// The past-practices section of the control page: which day it shows, moving between the days
// that have lines, the day's model and picture for the page, and saving the picture. The log is
// not read until the page first asks for a day.
class LecturePanel {
 public:
  // `timerRuns` tells whether the running timer has a practice now; without it the log's last
  // practice runs until its planned end.
  LecturePanel(std::filesystem::path log, const Calendar& calendar, const Clock& clock, PngWriter& png,
               std::function<bool()> timerRuns = {});

  // "latest", "prev", "next", or a day as "YYYY-MM-DD" (one without lines shows as empty);
  // "close" when the page folded the section away: nothing is sent until it asks again.
  void go(const std::string& where);
  bool opened() const { return opened_; }
  std::optional<CalendarDay> day() const { return day_; }

  // The page's model of the shown day (`lectureView.update` takes it), when it differs from the
  // one given last; every time with `force` (a page loaded again). Nothing before the first `go`.
  std::optional<nlohmann::json> update(bool force);
  // The model as it stands now.
  nlohmann::json model();

  // "lecture-2026-03-04.svg" for "svg", ".png" for "png"; none for another format or no day.
  std::optional<std::string> fileName(const std::string& format) const;
  // Writes the shown day's picture as "svg" or "png"; false when it cannot.
  bool save(const std::filesystem::path& file, const std::string& format);

 private:
  LectureDay current();

  LectureLogIndex index_;
  Calendar calendar_;
  const Clock& clock_;
  PngWriter& png_;
  std::function<bool()> timerRuns_;
  bool opened_ = false;
  std::optional<CalendarDay> day_;
  std::optional<nlohmann::json> sent_;
};

}  // namespace tavi
