/*
 * Checks how log lines become the practices of one day. The index picks the lines of the asked day
 * and of the next day that has some; LectureDay::build then forms practices with their marks and
 * decides how they stopped. Tests on the fixture log go through the index, the others pass lines
 * straight to build to vary the current time and the timer's state. Log times are UTC, while days
 * and the planned "end" are in Seoul's time, nine hours ahead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lecture/LectureDay.h"
#include "lecture/LectureLogIndex.h"
#include "timer/Iso8601.h"

using namespace tavi;

namespace {

const Calendar seoul{"Asia/Seoul"};
const std::filesystem::path twoDays = std::filesystem::path(TAVI_TEST_DATA) / "lecture-two-days.jsonl";

Date utc(const char* text) { return *dateFromIso8601UTC(text); }
CalendarDay day(const char* text) { return *CalendarDay::fromText(text); }

// The default now lies more than a day after the last practice stops, so none comes out as
// running. The index's own clock is handed on, so both cut days in the same zone.
LectureDay dayOf(const char* date, Date now = utc("2026-03-07T00:00:00Z")) {
  LectureLogIndex index(twoDays, seoul);
  index.refresh();
  const auto lines = index.linesOf(day(date));
  return LectureDay::build(day(date), lines.day, lines.following, index.clock(), now);
}

using Ending = LecturePractice::Ending;
using Kind = LectureMark::Kind;

}  // namespace

TEST(LectureDayTest, TheFixtureLogGivesEachPracticeItsBarMarksAndEnding) {
  const LectureDay first = dayOf("2026-03-04");
  ASSERT_EQ(first.practices.size(), 4u);
  // plannedEnd is the end set at the start, finalEnd the one after changes: 10:20 plus 5 minus 1
  // gives 10:24.
  struct Expected {
    const char* start;
    const char* stop;
    Ending ending;
    std::optional<std::string> label;
    std::optional<const char*> plannedEnd;
    std::optional<const char*> finalEnd;
  };
  const Expected expected[] = {
      // Changed by +5 and -1 minutes, ran out at the changed end.
      {"2026-03-04T01:00:20Z", "2026-03-04T01:24:00Z", Ending::ended, "모둠 토론", "2026-03-04T01:20:00Z",
       "2026-03-04T01:24:00Z"},
      // Started over at 11:08:30 before its end: ended early there.
      {"2026-03-04T02:00:05Z", "2026-03-04T02:08:30Z", Ending::early, "퀴즈", "2026-03-04T02:15:00Z",
       "2026-03-04T02:15:00Z"},
      {"2026-03-04T02:08:30Z", "2026-03-04T02:18:00Z", Ending::ended, std::nullopt, "2026-03-04T02:18:00Z",
       "2026-03-04T02:18:00Z"},
      // Finished by the teacher with no line; the next line is the next morning: the end is unknown.
      {"2026-03-04T05:00:00Z", "2026-03-04T05:20:00Z", Ending::unrecorded, "실험 <A&B>", "2026-03-04T05:30:00Z",
       "2026-03-04T05:30:00Z"},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const auto& p = first.practices[i];
    EXPECT_EQ(p.start, utc(expected[i].start));
    EXPECT_EQ(p.stop, utc(expected[i].stop));
    EXPECT_EQ(p.ending, expected[i].ending);
    EXPECT_EQ(p.label, expected[i].label);
    EXPECT_EQ(p.plannedEnd, utc(*expected[i].plannedEnd));
    EXPECT_EQ(p.finalEnd, utc(*expected[i].finalEnd));
  }
  // A mark carries the end that holds after it: 01:20, then 01:25 after +5 and 01:24 after -1. So
  // warn5 comes at 01:19, five minutes before the changed end.
  const std::vector<LectureMark> changes = {
      {Kind::warn10, utc("2026-03-04T01:10:00Z"), std::nullopt, utc("2026-03-04T01:20:00Z")},
      {Kind::changed, utc("2026-03-04T01:12:00Z"), 5, utc("2026-03-04T01:25:00Z")},
      {Kind::changed, utc("2026-03-04T01:14:00Z"), -1, utc("2026-03-04T01:24:00Z")},
      {Kind::warn5, utc("2026-03-04T01:19:00Z"), std::nullopt, utc("2026-03-04T01:24:00Z")},
  };
  EXPECT_EQ(first.practices[0].marks, changes);
  // The cut line and the line without "at".
  EXPECT_EQ(first.skippedLines, 2);
  // The time up to the stop counts, not the planned time: 1420 + 505 + 570 + 1200 = 3695 seconds.
  EXPECT_EQ(first.totalSeconds(), (23 * 60 + 40) + (8 * 60 + 25) + (9 * 60 + 30) + 20 * 60);
}

TEST(LectureDayTest, APracticePastMidnightStaysWithTheDayItStarted) {
  const LectureDay second = dayOf("2026-03-05");
  ASSERT_EQ(second.practices.size(), 2u);
  EXPECT_EQ(second.practices[1].label, "야간");
  EXPECT_EQ(second.practices[1].ending, Ending::ended);
  // 15:10 UTC is 00:10 on 6 March in Seoul, past the end of the asked day.
  EXPECT_EQ(second.practices[1].stop, utc("2026-03-05T15:10:00Z"));
  EXPECT_EQ(second.practices[1].finalEnd, utc("2026-03-05T15:10:00Z"));
  EXPECT_EQ(second.skippedLines, 1);
  EXPECT_EQ(second.totalSeconds(), 30 * 60);

  LectureLogIndex index(twoDays, seoul);
  index.refresh();
  // 6 March is not listed although the night practice ran into it, so moving between days does not
  // land on an empty one.
  EXPECT_EQ(index.days(), (std::vector{day("2026-03-04"), day("2026-03-05")}));
}

// A practice ended early writes no line: only the running timer tells it from one still running.
TEST(LectureDayTest, TheLogsLastPracticeRunsOnlyWhileTheTimerRunsItAndItsPlannedEndIsAhead) {
  // The planned end, 14:30 in Seoul, is 05:30 UTC, and the last sign of the practice is the
  // warning at 05:20. An unrecorded practice stops at that last line.
  const std::vector<std::string> lines = {
      R"({"at":"2026-03-04T05:00:00Z","cue":"start","phase":"run","end":"14:30"})",
      R"({"at":"2026-03-04T05:20:00Z","cue":"warn10","phase":"run","end":"14:30"})",
  };
  struct Case {
    const char* name;
    const char* now;
    // Empty means that the timer's state is unknown; a planned end still ahead is then enough for
    // running. A value of true does not outweigh a planned end that has passed.
    std::optional<bool> timerRuns;
    Ending ending;
    const char* stop;
  };
  const Case cases[] = {
      {"still running", "2026-03-04T05:25:00Z", true, Ending::running, "2026-03-04T05:25:00Z"},
      {"ended early", "2026-03-04T05:25:00Z", false, Ending::unrecorded, "2026-03-04T05:20:00Z"},
      {"planned end ahead, timer unknown", "2026-03-04T05:25:00Z", std::nullopt, Ending::running,
       "2026-03-04T05:25:00Z"},
      // A clock behind the log does not draw the bar backwards.
      {"clock behind the log", "2026-03-04T05:10:00Z", true, Ending::running, "2026-03-04T05:20:00Z"},
      {"planned end past", "2026-03-04T05:31:00Z", std::nullopt, Ending::unrecorded, "2026-03-04T05:20:00Z"},
      {"planned end past, timer on another", "2026-03-04T05:31:00Z", true, Ending::unrecorded,
       "2026-03-04T05:20:00Z"},
  };
  DayClock clock(seoul);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LectureDay built = LectureDay::build(day("2026-03-04"), lines, {}, clock, utc(c.now), c.timerRuns);
    ASSERT_EQ(built.practices.size(), 1u);
    EXPECT_EQ(built.practices[0].ending, c.ending);
    EXPECT_EQ(built.practices[0].stop, utc(c.stop));
  }
}

TEST(LectureDayTest, LinesThatDoNotReadAreSkippedNeverFatal) {
  // The first eight entries are refused: an empty line, JSON that is no object, a missing phase, a
  // time without T and Z, an unknown cue, a phase that is no string, 30 February, and a byte that
  // is not UTF-8. The last of these is no raw string because \xff has to work as an escape.
  const std::vector<std::string> lines = {
      "",
      "[1,2]",
      R"({"at":"2026-03-04T05:00:00Z","cue":"start"})",
      R"({"at":"2026-03-04 05:00:00","cue":"start","phase":"run"})",
      R"({"at":"2026-03-04T05:00:00Z","cue":"begin","phase":"run"})",
      R"({"at":"2026-03-04T05:00:00Z","cue":"start","phase":7})",
      R"({"at":"2026-02-30T05:00:00Z","cue":"start","phase":"run"})",
      "{\"at\":\"2026-03-04T05:00:00Z\",\"cue\":\"start\",\"phase\":\"run\",\"label\":\"\xff\"}",
      // Optional keys that do not read are left out; the line still counts.
      R"({"at":"2026-03-04T06:00:00Z","cue":"start","phase":"run","end":"25:00","label":3,"extra":{}})",
      R"({"at":"2026-03-04T06:01:00Z","cue":"changed","phase":"run","delta":1.5})",
      R"({"at":"2026-03-04T06:02:00Z","cue":"end","phase":"end"})",
  };
  DayClock clock(seoul);
  const LectureDay built = LectureDay::build(day("2026-03-04"), lines, {}, clock, utc("2026-03-05T00:00:00Z"));
  EXPECT_EQ(built.skippedLines, 8);
  ASSERT_EQ(built.practices.size(), 1u);
  const auto& p = built.practices[0];
  EXPECT_EQ(p.plannedEnd, std::nullopt);
  EXPECT_EQ(p.label, std::nullopt);
  EXPECT_EQ(p.ending, Ending::ended);
  // Only the changed line leaves a mark; start and end shape the practice itself. A delta of 1.5
  // is no whole number, so it is dropped and the mark stays.
  ASSERT_EQ(p.marks.size(), 1u);
  EXPECT_EQ(p.marks[0].delta, std::nullopt);
}

TEST(LectureDayTest, ADayWithoutLinesIsEmpty) {
  const LectureDay none = dayOf("2026-03-06");
  EXPECT_TRUE(none.practices.empty());
  EXPECT_EQ(none.totalSeconds(), 0);
}
