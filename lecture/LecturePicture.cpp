/*
 * Draws a day's practices as an SVG text: a title, a summary, an axis for the whole day and one
 * row for each practice. `svg` moves a y position downwards and calls the drawing helpers, which
 * append elements to one body; what is appended later is painted on top. The frame is written
 * last, when the height is known. The day axis and each row map times to pixels with the same
 * linear scale, but over their own time spans. Wording and date format follow the current edition.
 */
#include "lecture/LecturePicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "base/Edition.h"
#include "base/XmlText.h"
#include "timer/ClockText.h"

namespace tavi {

namespace {

constexpr double pad = 20;
// A row has to hold all that `drawRow` puts below its separator: the mark labels have their
// baseline 10 + 26 + 22 + 18 = 76 px down, so 84 leaves 8 px below it.
constexpr double rowHeight = 84;
constexpr const char* font =
    "NanumGothic, 'Nanum Gothic', 'Noto Sans CJK KR', 'Noto Sans KR', 'DejaVu Sans', sans-serif";

struct Colours {
  static constexpr const char* back = "#171c25";
  static constexpr const char* track = "#0b0e13";
  static constexpr const char* text = "#f2f5f9";
  static constexpr const char* soft = "#aeb8c6";
  static constexpr const char* faint = "#7c8696";
  static constexpr const char* line = "#343c4a";
  static constexpr const char* blue = "#6ec3ff";
  static constexpr const char* amber = "#ffc846";
  static constexpr const char* red = "#ff7d68";
};

const char* endingColour(LecturePractice::Ending ending) {
  switch (ending) {
    case LecturePractice::Ending::ended: return "#2aa866";
    case LecturePractice::Ending::early: return Colours::amber;
    case LecturePractice::Ending::unrecorded: return "#5d6675";
    case LecturePractice::Ending::running: return Colours::blue;
  }
  return "#2aa866";
}

// An empty text means a normal end, for which `drawRow` adds no note.
std::string endingText(LecturePractice::Ending ending) {
  switch (ending) {
    case LecturePractice::Ending::ended: return "";
    case LecturePractice::Ending::early: return loc("일찍 끝냄", "ended early");
    case LecturePractice::Ending::unrecorded: return loc("끝 기록 없음", "end not recorded");
    case LecturePractice::Ending::running: return loc("진행 중", "running");
  }
  return "";
}

// One decimal keeps the markup short: 12.345 becomes 12.3.
std::string number(double value) {
  char out[32];
  std::snprintf(out, sizeof out, "%.1f", value);
  return out;
}

// The width a text takes at `size` px, roughly: Hangul, CJK and emoji a full em, others about half.
double textWidth(const icu::UnicodeString& text, double size) {
  double width = 0;
  // Steps by code point, so that an emoji stored as two UTF-16 units counts once.
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    // At size 10, "가 a" takes 10 + 3 + 5.8 = 18.8 px.
    width += c >= 0x1100 ? size : c == ' ' ? size * 0.3 : size * 0.58;
  }
  return width;
}

// `text` cut with an ellipsis to fit `room` px at `size` px.
std::string fitted(const std::string& text, double size, double room) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  if (textWidth(unicode, size) <= room) return text;
  // One em is held back for the ellipsis, and whole code points are removed so that no surrogate
  // pair is split. With no room at all the ellipsis alone remains.
  while (unicode.length() > 0 && textWidth(unicode, size) + size > room)
    unicode.truncate(unicode.moveIndex32(unicode.length(), -1));
  std::string out;
  unicode.toUTF8String(out);
  return out + "…";
}

std::string clock(Date at, const Calendar& calendar) { return formatClockDisplay(at, calendar); }

// Gathers SVG elements in paint order and wraps them in the root element at the end.
class Drawing {
 public:
  explicit Drawing(double width) : width_(width) {}

  void text(double x, double y, const std::string& content, double size, const char* fill,
            const char* anchor = "start", bool bold = false) {
    // The content is escaped here, so callers pass plain text. `fill` and `anchor` go into the
    // markup as they stand.
    body_ += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" font-size=\"" + number(size) + "\" fill=\"" +
             fill + "\"" + (bold ? " font-weight=\"700\"" : "") +
             (std::string_view(anchor) == "start" ? "" : std::string(" text-anchor=\"") + anchor + "\"") + ">" +
             xmlEscaped(content, XmlControls::spaces) + "</text>\n";
  }
  // Nothing is escaped here: a caller that puts text into an element has to escape it first.
  void raw(const std::string& element) { body_ += element + "\n"; }

  // The background is written ahead of the body, so it lies beneath everything drawn.
  std::string finish(double height) const {
    const std::string w = number(width_), h = number(height);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
           " " + h + "\" font-family=\"" + font + "\">\n<rect class=\"back\" width=\"" + w + "\" height=\"" + h +
           "\" rx=\"16\" fill=\"" + Colours::back + "\"/>\n" + body_ + "</svg>\n";
  }

  double width() const { return width_; }

 private:
  double width_;
  std::string body_;
};

// Maps times between `from` and `to` onto x between `left` and `right`.
struct Axis {
  Date from;
  Date to;
  double left;
  double right;
  double x(Date at) const {
    // At least one second, so that equal ends do not divide by zero.
    const double span = std::max(1.0, to - from);
    // With times 0 to 3600 on x 20 to 220, the time 900 lands at 70. Times outside the span are
    // held at its ends; the clamp needs `from` to be no later than `to`.
    return left + (std::clamp(at, from, to) - from) / span * (right - left);
  }
};

// The latest time a row has to show: the stop or a planned end, whichever is later. The axes reach
// this far, so the planned ends are not squeezed against the edge.
Date practiceReach(const LecturePractice& practice) {
  Date reach = practice.stop;
  if (practice.finalEnd) reach = std::max(reach, *practice.finalEnd);
  if (practice.plannedEnd) reach = std::max(reach, *practice.plannedEnd);
  return reach;
}

void drawOverview(Drawing& d, const LectureDay& day, const Calendar& calendar, double top) {
  // Needs at least one practice, which `svg` checks before calling.
  Date first = day.practices.front().start, last = first;
  for (const auto& practice : day.practices) {
    first = std::min(first, practice.start);
    last = std::max(last, practiceReach(practice));
  }
  // Widened to full hours: practices from 4000 to 8000 seconds give an axis from 3600 to 10800.
  const Date from = std::floor(first / 3600) * 3600;
  // At least one hour, even for a single practice of no length that starts on the hour, so `hours`
  // below is never 0.
  const Date to = std::max(from + 3600, std::ceil(last / 3600) * 3600);
  const Axis axis{from, to, pad, d.width() - pad};
  d.raw("<rect class=\"axis\" x=\"" + number(pad) + "\" y=\"" + number(top) + "\" width=\"" + number(d.width() - 2 * pad) +
        "\" height=\"16\" rx=\"4\" fill=\"" + Colours::track + "\"/>");
  const int hours = static_cast<int>(std::lround((to - from) / 3600));
  // Every hour while the labels fit side by side, else every second, third... hour.
  const double label = textWidth(icu::UnicodeString::fromUTF8(clock(from, calendar)), 11) + 12;
  // With 200 px of room, labels of 50 px and 8 hours, step 1 needs 450 px, step 2 needs 250, and
  // step 3 needs 150 and fits.
  int step = 1;
  while (step < hours && (hours / step + 1) * label > d.width() - 2 * pad) ++step;
  for (int h = 0; h <= hours; h += step) {
    const double x = axis.x(from + h * 3600.0);
    d.raw("<line x1=\"" + number(x) + "\" y1=\"" + number(top + 18) + "\" x2=\"" + number(x) + "\" y2=\"" +
          number(top + 22) + "\" stroke=\"" + Colours::faint + "\"/>");
    // The outer labels are aligned inwards so that they do not run past the axis. The last hour
    // gets one just when `step` divides `hours`.
    const char* anchor = h == 0 ? "start" : h == hours ? "end" : "middle";
    d.text(x, top + 34, clock(from + h * 3600.0, calendar), 11, Colours::faint, anchor);
  }
  for (const auto& practice : day.practices) {
    const double x = axis.x(practice.start);
    // A very short practice still gets 2 px, so that it can be seen.
    const double w = std::max(2.0, axis.x(practice.stop) - x);
    d.raw("<rect class=\"span\" data-ending=\"" + std::string(LecturePractice::rawValue(practice.ending)) + "\" x=\"" +
          number(x) + "\" y=\"" + number(top + 2) + "\" width=\"" + number(w) + "\" height=\"12\" rx=\"3\" fill=\"" +
          endingColour(practice.ending) + "\"/>");
  }
}

// `labelFrom` is where the previous mark's label ended: a label that would overlap it moves right.
void drawMark(Drawing& d, const LectureMark& mark, const Axis& axis, double barTop, double& labelFrom) {
  const double x = axis.x(mark.at);
  const double below = barTop + 22;
  std::string kind, label;
  const char* colour = Colours::blue;
  switch (mark.kind) {
    case LectureMark::Kind::changed: {
      kind = "changed";
      // A change logged without a delta is shown as "±0".
      const int delta = mark.delta.value_or(0);
      // The sign is written separately, so the number must be absolute or a negative one would
      // show two signs.
      label = (delta > 0 ? "+" : delta < 0 ? "−" : "±") + std::to_string(std::abs(delta));
      break;
    }
    case LectureMark::Kind::warn10: kind = "warn10"; label = "10"; colour = Colours::amber; break;
    case LectureMark::Kind::warn5: kind = "warn5"; label = "5"; colour = Colours::red; break;
    case LectureMark::Kind::special: kind = "special"; label = "★"; colour = Colours::soft; break;
  }
  std::string group = "<g class=\"mark\" data-kind=\"" + kind + "\"";
  if (mark.delta) group += " data-delta=\"" + std::to_string(*mark.delta) + "\"";
  group += ">";
  if (mark.kind == LectureMark::Kind::changed)
    group += "<line x1=\"" + number(x) + "\" y1=\"" + number(barTop - 3) + "\" x2=\"" + number(x) + "\" y2=\"" +
             number(barTop + 21) + "\" stroke=\"" + colour + "\" stroke-width=\"2\"/>";
  else
    group += "<path d=\"M" + number(x) + " " + number(below) + "l-4.5 7h9z\" fill=\"" + colour + "\"/>";
  // The group stays open while the label is added, so the closing tag below has to follow on every
  // path.
  d.raw(group);
  // Half the label's width plus 2 px, which leaves 4 px between neighbours.
  const double half = textWidth(icu::UnicodeString::fromUTF8(label), 11) / 2 + 2;
  // If the last label ended at 100 and `half` is 10, a mark at x 104 gets its label centred at
  // 110, and the next may begin at 120. The symbol itself stays at its true time.
  const double labelX = std::max(x, labelFrom + half);
  labelFrom = labelX + half;
  d.text(labelX, below + 18, label, 11, colour, "middle", true);
  d.raw("</g>");
}

// One line of text, with the times and label on the left and the length on the right, above a bar
// scaled to this practice alone.
void drawRow(Drawing& d, const LecturePractice& practice, const Calendar& calendar, double top) {
  const double right = d.width() - pad;
  const std::string times = clock(practice.start, calendar) + "–" + clock(practice.stop, calendar);
  std::string side = LecturePicture::minutesText(practice.seconds());
  if (const auto note = endingText(practice.ending); !note.empty()) side += " · " + note;
  const double timesWidth = textWidth(icu::UnicodeString::fromUTF8(times), 13);
  const double sideWidth = textWidth(icu::UnicodeString::fromUTF8(side), 12);
  d.text(pad, top + 15, times, 13, Colours::text, "start", true);
  // The label gets what the times and the right-hand text leave free; the 24 px are the 10 px gap
  // before it and 14 px after it.
  if (practice.label)
    d.text(pad + timesWidth + 10, top + 15, fitted(*practice.label, 13, right - pad - timesWidth - sideWidth - 24), 13,
           Colours::soft);
  d.text(right, top + 15, side, 12, endingColour(practice.ending), "end", true);

  // The scale covers at least a minute, so a practice that has just begun does not fill the whole
  // width.
  const Axis axis{practice.start, std::max(practice.start + 60, practiceReach(practice)), pad, right};
  const double barTop = top + 26;
  d.raw("<rect class=\"track\" x=\"" + number(pad) + "\" y=\"" + number(barTop) + "\" width=\"" + number(right - pad) +
        "\" height=\"18\" rx=\"5\" fill=\"" + Colours::track + "\"/>");
  // A dashed outline shows the planned time after the stop, which for a running practice is the
  // time still to come.
  if (practice.finalEnd && *practice.finalEnd > practice.stop) {
    const double x = axis.x(practice.stop);
    d.raw("<rect class=\"planned\" x=\"" + number(x) + "\" y=\"" + number(barTop + 0.5) + "\" width=\"" +
          number(axis.x(*practice.finalEnd) - x) + "\" height=\"17\" rx=\"5\" fill=\"none\" stroke=\"" +
          Colours::faint + "\" stroke-dasharray=\"4 3\"/>");
  }
  // The first planned end is shown apart just when later lines moved it.
  if (practice.plannedEnd && practice.finalEnd && *practice.plannedEnd != *practice.finalEnd) {
    const double x = axis.x(*practice.plannedEnd);
    d.raw("<line class=\"first-end\" x1=\"" + number(x) + "\" y1=\"" + number(barTop - 4) + "\" x2=\"" + number(x) +
          "\" y2=\"" + number(barTop + 22) + "\" stroke=\"" + Colours::soft + "\" stroke-dasharray=\"2 2\"/>");
  }
  // Painted over the track and at least 3 px wide. The data attributes carry the same clock texts
  // and rounded minutes as the page shows.
  d.raw("<rect class=\"bar\" data-ending=\"" + std::string(LecturePractice::rawValue(practice.ending)) +
        "\" data-start=\"" + xmlEscaped(clock(practice.start, calendar), XmlControls::spaces) + "\" data-stop=\"" +
        xmlEscaped(clock(practice.stop, calendar), XmlControls::spaces) + "\" data-minutes=\"" +
        std::to_string(std::lround(practice.seconds() / 60)) + "\" x=\"" + number(pad) + "\" y=\"" + number(barTop) +
        "\" width=\"" + number(std::max(3.0, axis.x(practice.stop) - pad)) + "\" height=\"18\" rx=\"5\" fill=\"" +
        endingColour(practice.ending) + "\"/>");
  // Begins left of the axis, so that a narrow first label at the very start is not pushed to the
  // right.
  double labelFrom = pad - 40;
  for (const auto& mark : practice.marks) drawMark(d, mark, axis, barTop, labelFrom);
}

}  // namespace

std::string LecturePicture::minutesText(double seconds) {
  // Rounds to the nearest minute: 89 seconds give 1, and 90 give 2.
  const long minutes = std::lround(seconds / 60);
  return loc(std::to_string(minutes) + "분", std::to_string(minutes) + " min");
}

std::string LecturePicture::dayTitle(CalendarDay day) {
  UErrorCode status = U_ZERO_ERROR;
  const bool global = Edition::current().isGlobal();
  icu::SimpleDateFormat format(icu::UnicodeString(global ? u"EEEE, MMMM d, y" : u"y년 M월 d일 EEEE"),
                               icu::Locale(global ? "en_US" : "ko_KR"), status);
  // If ICU cannot build the format, the plain date text stands in for the title.
  if (U_FAILURE(status)) return day.text();
  // The formatter takes ownership of the zone it is given, while `getGMT` returns one that ICU
  // owns, hence the clone.
  format.adoptTimeZone(icu::TimeZone::getGMT()->clone());
  icu::UnicodeString out;
  // Noon of the day in milliseconds, formatted in GMT, so the date does not depend on the
  // machine's own time zone.
  format.format(static_cast<double>(day.serial()) * 86400000.0 + 43200000.0, out);
  std::string text;
  out.toUTF8String(text);
  return text;
}

std::string LecturePicture::summary(const LectureDay& day) {
  const std::size_t count = day.practices.size();
  const std::string total = minutesText(day.totalSeconds());
  if (!Edition::current().isGlobal()) return "실습 " + std::to_string(count) + "번 · 모두 " + total;
  return std::to_string(count) + (count == 1 ? " practice · " : " practices · ") + total + " in all";
}

std::string LecturePicture::svg(const LectureDay& day, const Calendar& calendar, double width) {
  // A narrower width is raised to 240, which leaves 200 px between the margins.
  Drawing d(std::max(width, 240.0));
  d.text(pad, 34, dayTitle(day.day), 18, Colours::text, "start", true);
  double y = 58;
  if (day.practices.empty()) {
    d.text(pad, y, loc("이 날은 실습 기록이 없어요", "No practices on this day"), 13, Colours::soft);
    y += 10;
  } else {
    d.text(pad, y, summary(day), 13, Colours::soft);
    drawOverview(d, day, calendar, y + 14);
    // The axis starts 14 px down and its hour labels sit 34 px below that, at 48, so 66 leaves a
    // gap before the first row.
    y += 66;
    for (const auto& practice : day.practices) {
      d.raw("<line x1=\"" + number(pad) + "\" y1=\"" + number(y) + "\" x2=\"" + number(d.width() - pad) + "\" y2=\"" +
            number(y) + "\" stroke=\"" + Colours::line + "\"/>");
      drawRow(d, practice, calendar, y + 10);
      y += rowHeight;
    }
  }
  // Shown also on a day without practices, where skipped lines may be all that the log holds.
  if (day.skippedLines > 0) {
    y += 12;
    const std::string n = std::to_string(day.skippedLines);
    d.text(pad, y, loc("읽을 수 없는 줄 " + n + "개는 건너뛰었어요", n + (day.skippedLines == 1 ? " unreadable line skipped" : " unreadable lines skipped")),
           11, Colours::faint);
  }
  return d.finish(y + 20);
}

}  // namespace tavi
