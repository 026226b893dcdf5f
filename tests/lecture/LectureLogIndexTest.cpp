/*
 * Checks the index that sorts the lines of a growing log into local days. refresh takes in what
 * changed on disk and tells whether there was anything new; the other calls then answer for the
 * state it found. Tests change a log in a temporary folder between calls, so the order of append
 * and refresh matters.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "lecture/LectureLogIndex.h"
#include "tests/support/Fifo.h"
#include "tests/support/TempDir.h"

using namespace tavi;

namespace {

const Calendar seoul{"Asia/Seoul"};
CalendarDay day(const char* text) { return *CalendarDay::fromText(text); }

std::string line(const char* at, const char* cue, const char* label = "x") {
  return std::string(R"({"at":")") + at + R"(","cue":")" + cue + R"(","phase":"run","end":"23:59","label":")" + label +
         "\"}\n";
}

// The log does not exist at first. index is declared after dir and log because it is built from
// their path.
struct LectureLogIndexTest : testing::Test {
  test::TempDir dir;
  std::filesystem::path log = dir / "lecture-log.jsonl";
  LectureLogIndex index{log, seoul};

  void append(const std::string& text) {
    // The stream closes on return, so the bytes are in the file before the next refresh.
    std::ofstream out(log, std::ios::app | std::ios::binary);
    out << text;
  }
};

}  // namespace

TEST_F(LectureLogIndexTest, KeepsUpWithAppendedLinesAndAHalfWrittenOne) {
  EXPECT_FALSE(index.refresh());
  EXPECT_EQ(index.latest(), std::nullopt);

  append(line("2026-03-04T01:00:00Z", "start", "a"));
  append(line("2026-03-04T01:10:00Z", "warn10", "a"));
  EXPECT_TRUE(index.refresh());
  EXPECT_FALSE(index.refresh());
  EXPECT_EQ(index.days(), std::vector{day("2026-03-04")});

  // A line still being written waits for its line feed.
  const std::string next = line("2026-03-06T01:00:00Z", "start", "b");
  // These 30 bytes already hold the complete time, yet without its line feed the line must not
  // count.
  append(next.substr(0, 30));
  EXPECT_FALSE(index.refresh());
  append(next.substr(30));
  EXPECT_TRUE(index.refresh());
  EXPECT_EQ(index.days(), (std::vector{day("2026-03-04"), day("2026-03-06")}));

  const auto lines = index.linesOf(day("2026-03-04"));
  ASSERT_EQ(lines.day.size(), 2u);
  EXPECT_EQ(lines.day[0] + "\n", line("2026-03-04T01:00:00Z", "start", "a"));
  // following comes from the next day that has lines, the 6th here and not the empty 5th.
  EXPECT_EQ(lines.following, std::vector{next.substr(0, next.size() - 1)});
}

TEST_F(LectureLogIndexTest, MovesBetweenTheDaysThatHaveLines) {
  for (const char* at : {"2026-03-02T01:00:00Z", "2026-03-04T23:00:00Z", "2026-03-09T01:00:00Z"})
    append(line(at, "start"));
  index.refresh();
  // 23:00 UTC is the next morning in Seoul.
  EXPECT_EQ(index.days(), (std::vector{day("2026-03-02"), day("2026-03-05"), day("2026-03-09")}));
  struct Case {
    const char* from;
    std::optional<CalendarDay> before;
    std::optional<CalendarDay> after;
  };
  // 3 March has no lines itself and still finds a neighbour on both sides.
  const Case cases[] = {
      {"2026-03-05", day("2026-03-02"), day("2026-03-09")},
      {"2026-03-03", day("2026-03-02"), day("2026-03-05")},
      {"2026-03-02", std::nullopt, day("2026-03-05")},
      {"2026-03-09", day("2026-03-05"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(index.before(day(c.from)), c.before);
    EXPECT_EQ(index.after(day(c.from)), c.after);
  }
  EXPECT_EQ(index.latest(), day("2026-03-09"));
}

TEST_F(LectureLogIndexTest, AReplacedOrShortenedFileIsReadAgain) {
  append(line("2026-03-04T01:00:00Z", "start"));
  append(line("2026-03-05T01:00:00Z", "start"));
  index.refresh();
  ASSERT_EQ(index.days().size(), 2u);

  std::filesystem::remove(log);
  // Losing the file counts as a change, and the days read before are dropped.
  EXPECT_TRUE(index.refresh());
  EXPECT_TRUE(index.days().empty());

  append(line("2026-03-07T01:00:00Z", "start"));
  EXPECT_TRUE(index.refresh());
  EXPECT_EQ(index.days(), std::vector{day("2026-03-07")});

  // Cut short in place (same file): read again from the start.
  std::filesystem::resize_file(log, 0);
  // This line has as many bytes as the one cut away, so the file's size alone would show no change
  // at the next refresh.
  append(line("2026-03-08T01:00:00Z", "start"));
  index.refresh();
  EXPECT_EQ(index.days(), std::vector{day("2026-03-08")});
}

TEST_F(LectureLogIndexTest, LinesWithoutATimeGoWithTheLineBeforeThem) {
  append("garbage before anything\n");
  append(line("2026-03-04T01:00:00Z", "start"));
  append("{\"cue\":\"warn10\"}\n\n");
  // Written by another tool with spaces: found by reading the JSON.
  append(R"({ "at": "2026-03-04T01:20:00Z", "cue": "end", "phase": "end" })" "\n");
  index.refresh();
  EXPECT_EQ(index.days(), std::vector{day("2026-03-04")});
  // Five lines were appended, one of them blank, and three count: the start, the line without a
  // time after it, and the end. The garbage has no dated line before it to go with.
  EXPECT_EQ(index.linesOf(day("2026-03-04")).day.size(), 3u);
}

// Reading a FIFO would wait for a writer, on the main thread of the timer window.
TEST_F(LectureLogIndexTest, AFifoIsNoLogAndNothingWaitsForIt) {
  test::Fifo fifo(log);
  // The inner check expects no news from the FIFO, the outer one that refresh returns in time.
  EXPECT_TRUE(fifo.returnsWithin([&] { EXPECT_FALSE(index.refresh()); }));
  EXPECT_EQ(index.latest(), std::nullopt);
}
