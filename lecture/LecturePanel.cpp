/*
 * Keeps the day being shown and turns it into a JSON model or a saved picture. `go` moves between
 * days and opens or closes the section; `update` refreshes the index, builds the model and hands
 * it out when it differs from the last one sent. Practices are rebuilt from the log each time, so
 * a running one grows with the clock. `save` draws the same day again and does not refresh the
 * index.
 */
#include "lecture/LecturePanel.h"

#include <cmath>

#include "base/FileWrite.h"
#include "lecture/LecturePicture.h"
#include "lecture/LecturePictureCommand.h"
#include "timer/ClockText.h"

namespace tavi {

namespace {

std::string markKind(LectureMark::Kind kind) {
  switch (kind) {
    case LectureMark::Kind::changed: return "changed";
    case LectureMark::Kind::warn10: return "warn10";
    case LectureMark::Kind::warn5: return "warn5";
    case LectureMark::Kind::special: return "special";
  }
  return "special";
}

// No day becomes JSON null, so the key is present in the model either way.
nlohmann::json optionalDay(const std::optional<CalendarDay>& day) {
  return day ? nlohmann::json(day->text()) : nlohmann::json();
}

}  // namespace

LecturePanel::LecturePanel(std::filesystem::path log, const Calendar& calendar, const Clock& clock, PngWriter& png,
                           std::function<bool()> timerRuns)
    : index_(std::move(log), calendar), calendar_(calendar), clock_(clock), png_(png), timerRuns_(std::move(timerRuns)) {}

void LecturePanel::go(const std::string& where) {
  if (where == "close") {
    opened_ = false;
    // Forgetting the last model makes the next opening send one even if nothing changed.
    sent_.reset();
    return;
  }
  opened_ = true;
  // Refreshed before moving, so that days added to the log since the last call can be reached.
  index_.refresh();
  // At the first or last day there is no neighbour and the shown day stays. With no day yet,
  // "prev" and "next" fall through to the latest one.
  if (where == "prev" && day_) {
    if (const auto before = index_.before(*day_)) day_ = before;
  } else if (where == "next" && day_) {
    if (const auto after = index_.after(*day_)) day_ = after;
  } else if (const auto day = CalendarDay::fromText(where)) {
    // Any valid date is taken, also one without lines, which gives a day with no practices.
    day_ = day;
  } else if (where == "latest" || !day_) {
    // Text that is no known word and no date changes nothing once a day is shown.
    day_ = index_.latest();
  }
}

LectureDay LecturePanel::current() {
  if (!day_) return {};
  const auto lines = index_.linesOf(*day_);
  return LectureDay::build(*day_, lines.day, lines.following, index_.clock(), clock_.now(),
                           timerRuns_ ? std::optional(timerRuns_()) : std::nullopt);
}

nlohmann::json LecturePanel::model() {
  nlohmann::json out = {{"day", optionalDay(day_)},
                        {"prev", optionalDay(day_ ? index_.before(*day_) : std::nullopt)},
                        {"next", optionalDay(day_ ? index_.after(*day_) : std::nullopt)}};
  if (!day_) return out;
  const LectureDay day = current();
  nlohmann::json practices = nlohmann::json::array();
  for (const auto& practice : day.practices) {
    nlohmann::json marks = nlohmann::json::array();
    for (const auto& mark : practice.marks) {
      nlohmann::json item = {{"kind", markKind(mark.kind)}, {"at", formatClock(mark.at, calendar_)}};
      if (mark.delta) item["delta"] = *mark.delta;
      marks.push_back(std::move(item));
    }
    nlohmann::json item = {{"start", formatClock(practice.start, calendar_)},
                           {"stop", formatClock(practice.stop, calendar_)},
                           {"minutes", std::lround(practice.seconds() / 60)},
                           {"ending", LecturePractice::rawValue(practice.ending)},
                           {"marks", std::move(marks)}};
    if (practice.label) item["label"] = *practice.label;
    practices.push_back(std::move(item));
  }
  out["title"] = LecturePicture::dayTitle(day.day);
  out["summary"] = LecturePicture::summary(day);
  // The seconds are summed before rounding, so the total can differ from the sum of the rows: two
  // practices of 10.4 minutes show 10 each and 21 together.
  out["minutes"] = std::lround(day.totalSeconds() / 60);
  out["skipped"] = day.skippedLines;
  out["practices"] = std::move(practices);
  out["svg"] = LecturePicture::svg(day, calendar_, LecturePicture::pageWidth);
  return out;
}

std::optional<nlohmann::json> LecturePanel::update(bool force) {
  if (!opened_) return std::nullopt;
  index_.refresh();
  // The log may have been empty at `go`; the first day to appear is then picked up here.
  if (!day_) day_ = index_.latest();
  nlohmann::json now = model();
  // Without `force`, an unchanged model is not sent again. The comparison covers the SVG text too.
  if (!force && sent_ && *sent_ == now) return std::nullopt;
  sent_ = now;
  return now;
}

std::optional<std::string> LecturePanel::fileName(const std::string& format) const {
  if (!day_ || (format != "svg" && format != "png")) return std::nullopt;
  return "lecture-" + day_->text() + "." + format;
}

bool LecturePanel::save(const std::filesystem::path& file, const std::string& format) {
  // The same test as in `fileName`, so a format that gets no name is not written either.
  if (!day_ || (format != "svg" && format != "png")) return false;
  const std::string svg = LecturePicture::svg(current(), calendar_);
  // The PNG is made from the same SVG text, so both formats show the same picture.
  if (format == "png") return png_.write(svg, file, LecturePictureCommand::pngScale);
  return writeFileAtomically(file, svg);
}

}  // namespace tavi
