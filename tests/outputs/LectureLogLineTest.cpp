/*
 * Takes the lecture log's line format on a round trip: each case is written from a snapshot and a
 * cue, parsed back and compared field by field, and the two quick readers must agree with the full
 * parse.
 */
#include "outputs/LectureLogLine.h"

#include <gtest/gtest.h>

#include <string>

#include "timer/ClockText.h"

namespace tavi {
namespace {

constexpr Date at = 1772587800;  // 2026-03-04T01:30:00Z

// What the sink writes, the day picture reads back as it was.
TEST(LectureLogLineTest, WrittenLinesReadBack) {
  const struct {
    Snapshot snap;
    Cue cue;
  } cases[] = {
      {{.phase = Phase::run, .end = at + 600, .label = "토론 \"A\""}, {CueKind::start, at, std::nullopt}},
      {{.phase = Phase::run, .end = at + 900}, {CueKind::changed, at + 60, -5}},
      {{.phase = Phase::hidden}, {CueKind::end, at + 0.75, std::nullopt}},
  };
  for (const auto& c : cases) {
    const std::string text = LectureLogLine::written(c.snap, c.cue);
    SCOPED_TRACE(text);
    ASSERT_TRUE(text.ends_with('\n'));
    const auto line = LectureLogLine::parse(text);
    ASSERT_TRUE(line);
    // The written time keeps whole seconds, so at + 0.75 comes back as at.
    EXPECT_EQ(line->at, static_cast<Date>(static_cast<long long>(c.cue.at)));
    EXPECT_EQ(line->cue, c.cue.kind);
    EXPECT_EQ(line->phase, c.snap.phase);
    EXPECT_EQ(line->delta, c.cue.delta);
    EXPECT_EQ(line->label, c.snap.label);
    // The end comes back as a minute, not a date, so the expected value takes the same way through
    // clock text.
    if (c.snap.end)
      EXPECT_EQ(line->endMinute, LectureLogLine::parseClock(formatClock(*c.snap.end, Calendar::current())));
    else
      EXPECT_EQ(line->endMinute, std::nullopt);
    EXPECT_EQ(LectureLogLine::quickTime(text), line->at);
    EXPECT_EQ(LectureLogLine::quickCue(text), line->cue);
  }
}

}  // namespace
}  // namespace tavi
