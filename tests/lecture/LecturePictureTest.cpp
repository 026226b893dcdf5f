/*
 * Checks the SVG drawn for one lecture day by picking its elements apart with regular expressions
 * instead of comparing whole files. Most input comes from a recorded two-day log, taken through
 * the index and LectureDay::build as fixtureDay does; the last test builds its days by hand. Tags
 * are found by class and read through their data attributes, so layout can change without breaking
 * the tests. Expected wording and clock times depend on the edition the tests run in.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/Edition.h"
#include "lecture/LectureLogIndex.h"
#include "lecture/LecturePicture.h"
#include "timer/Iso8601.h"

using namespace tavi;

namespace {

const Calendar seoul{"Asia/Seoul"};
const std::filesystem::path twoDays = std::filesystem::path(TAVI_TEST_DATA) / "lecture-two-days.jsonl";

// Refreshes the index before asking for lines, and passes the day's lines together with the
// following ones to build. The date must be a valid one, since the parsed result is dereferenced
// unchecked.
LectureDay fixtureDay(const char* date) {
  LectureLogIndex index(twoDays, seoul);
  index.refresh();
  const auto day = *CalendarDay::fromText(date);
  const auto lines = index.linesOf(day);
  return LectureDay::build(day, lines.day, lines.following, index.clock(), *dateFromIso8601UTC("2026-03-07T00:00:00Z"));
}

// Every element's opening tag of the given class.
std::vector<std::string> tagsOf(const std::string& svg, const std::string& cls) {
  std::vector<std::string> out;
  // The class has to be the tag's first attribute and its whole value: "bar" does not match
  // class="bar wide". The class name goes into the pattern as it is, so it must hold no regex
  // characters.
  const std::regex tag("<[a-z]+ class=\"" + cls + "\"[^>]*>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

std::string attribute(const std::string& tag, const std::string& name) {
  std::smatch match;
  // The leading space keeps a name from matching the tail of a longer one. A missing attribute and
  // an empty one both give "".
  return std::regex_search(tag, match, std::regex(" " + name + "=\"([^\"]*)\"")) ? match[1].str() : "";
}

bool korean() { return !Edition::current().isGlobal(); }

}  // namespace

TEST(LecturePictureTest, DrawsOneBarPerPracticeWithItsEndingTimesAndMarks) {
  const std::string svg = LecturePicture::svg(fixtureDay("2026-03-04"), seoul);
  const auto bars = tagsOf(svg, "bar");
  ASSERT_EQ(bars.size(), 4u);
  const struct {
    const char* ending;
    const char* start;
    const char* stop;
    const char* minutes;
  } expected[] = {
      {"ended", "10:00", "10:24", "24"},
      {"early", "11:00", "11:08", "8"},
      {"ended", "11:08", "11:18", "10"},
      {"unrecorded", "14:00", "14:20", "20"},
  };
  // The size check above stops the test on a mismatch, which keeps this index inside the expected
  // table.
  for (std::size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(bars[i]);
    EXPECT_EQ(attribute(bars[i], "data-ending"), expected[i].ending);
    if (korean()) {  // the global edition may write 12-hour times
      EXPECT_EQ(attribute(bars[i], "data-start"), expected[i].start);
      EXPECT_EQ(attribute(bars[i], "data-stop"), expected[i].stop);
    }
    EXPECT_EQ(attribute(bars[i], "data-minutes"), expected[i].minutes);
  }
  EXPECT_EQ(tagsOf(svg, "span").size(), 4u);

  std::vector<std::string> marks;
  // Kind and delta are joined into one word, so a change by minus one minute reads "changed-1".
  // The order of the marks in the drawing is checked too.
  for (const auto& tag : tagsOf(svg, "mark")) marks.push_back(attribute(tag, "data-kind") + attribute(tag, "data-delta"));
  EXPECT_EQ(marks, (std::vector<std::string>{"warn10", "changed5", "changed-1", "warn5", "warn10", "warn10"}));
  // Planned but not reached: the early end and the one without an end show the rest dashed.
  EXPECT_EQ(tagsOf(svg, "planned").size(), 2u);
  EXPECT_EQ(tagsOf(svg, "first-end").size(), 1u);
}

TEST(LecturePictureTest, TextsAreEscapedAndInTheEditionsLanguage) {
  const std::string svg = LecturePicture::svg(fixtureDay("2026-03-04"), seoul);
  EXPECT_NE(svg.find("실험 &lt;A&amp;B&gt;"), std::string::npos);
  EXPECT_EQ(svg.find("<A&B>"), std::string::npos);
  if (korean()) {
    EXPECT_NE(svg.find("2026년 3월 4일 수요일"), std::string::npos);
    // The 62 minutes are the sum of the four bars: 24 + 8 + 10 + 20.
    EXPECT_NE(svg.find("실습 4번 · 모두 62분"), std::string::npos);
    EXPECT_NE(svg.find("일찍 끝냄"), std::string::npos);
    EXPECT_NE(svg.find("읽을 수 없는 줄 2개는 건너뛰었어요"), std::string::npos);
  } else {
    EXPECT_NE(svg.find("Wednesday, March 4, 2026"), std::string::npos);
    EXPECT_NE(svg.find("4 practices · 62 min in all"), std::string::npos);
    EXPECT_NE(svg.find("ended early"), std::string::npos);
    EXPECT_NE(svg.find("2 unreadable lines skipped"), std::string::npos);
  }
}

TEST(LecturePictureTest, ALongLabelIsCutToItsRowAndAnEmptyDaySaysSo) {
  LectureDay day;
  day.day = {2026, 3, 4};
  // Sixty wide letters cannot fit the row, and the line break after them must not reach the
  // picture.
  day.practices.push_back({.start = 1000, .plannedEnd = 1600, .finalEnd = 1600, .stop = 1600,
                           .label = std::string(60, 'W') + "\n끝"});
  const std::string svg = LecturePicture::svg(day, seoul, LecturePicture::pageWidth);
  EXPECT_EQ(svg.find(std::string(60, 'W')), std::string::npos);
  EXPECT_NE(svg.find("WWW…"), std::string::npos);
  EXPECT_EQ(svg.find('\n' + std::string("끝")), std::string::npos);

  const std::string empty = LecturePicture::svg(LectureDay{.day = {2026, 3, 6}}, seoul);
  EXPECT_TRUE(tagsOf(empty, "bar").empty());
  EXPECT_NE(empty.find(korean() ? "이 날은 실습 기록이 없어요" : "No practices on this day"), std::string::npos);
}
