#pragma once

#include <string>

#include "lecture/LectureDay.h"
#include "timer/Calendar.h"

namespace tavi {

// The picture of one day as SVG text: a title with the day's total, the day's practices on one
// time axis, then one row per practice on its own axis with its changes, warnings and end. Texts
// in the edition's language, times in its clock form. Bars and marks carry their facts as
// data- attributes, so a page that shows the picture can be checked for them.
class LecturePicture {
 public:
  static constexpr double pageWidth = 396;
  static constexpr double fileWidth = 760;

  static std::string svg(const LectureDay& day, const Calendar& calendar, double width = fileWidth);

  // "2026년 3월 4일 수요일" / "Wednesday, March 4, 2026".
  static std::string dayTitle(CalendarDay day);
  // "3번 · 모두 47분" / "3 practices · 47 min in all"; whole minutes, rounded.
  static std::string summary(const LectureDay& day);
  // Whole minutes of `seconds`, rounded, as the picture writes them: "17분" / "17 min".
  static std::string minutesText(double seconds);
};

}  // namespace tavi
