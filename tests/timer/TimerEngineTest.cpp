/*
 * Drives a timer engine with a clock set by hand and checks what it publishes. The helpers set the
 * clock first and then send a command or a tick, so hours of countdown run without waiting. Each
 * publication reaches a recording sink as a snapshot with an optional cue, and the tests read the
 * latest pair, the list of cues or the number of publications. That number matters as much as the
 * content, since many rules are about staying silent.
 */
#include "timer/TimerEngine.h"

#include <gtest/gtest.h>

#include "base/Edition.h"
#include "tests/timer/RecordingSink.h"

using namespace tavi;
using tavi::test::RecordingSink;

namespace {

// 2026-01-01 12:00:00 UTC, a whole minute.
constexpr Date noon = 1767268800;
// Offsets count from noon: at(12, 10, 0) is noon + 600 and at(15, 0, 0) is noon + 10800.
constexpr Date at(int h, int m, double s) { return noon + (h - 12) * 3600 + m * 60 + s; }

class TimerEngineTest : public testing::Test {
 protected:
  TimerEngineTest() { engine.setSinks({sink}); }

  // Commands carry no time of their own, so the clock has to be moved before the engine handles
  // one.
  void startAt(Date t, int minutes, std::optional<std::string> label = std::nullopt) {
    clock->setNow(t);
    engine.handle(command::Start{minutes, std::move(label)});
  }
  void handleAt(Date t, const Command& c) {
    clock->setNow(t);
    engine.handle(c);
  }
  void tickAt(Date t) {
    clock->setNow(t);
    engine.tick();
  }
  // Ticks once a second over [from, to].
  void tickThrough(Date from, Date to) {
    // Both ends are included. Whole seconds of this size are exact in a double, so the steps land
    // precisely on the minute marks the tests compare.
    for (Date t = from; t <= to; t += 1) tickAt(t);
  }
  // Publications without a cue, such as a plain change of the minutes left, are skipped here but
  // still counted by published().
  std::vector<CueKind> cueKinds() const {
    std::vector<CueKind> kinds;
    for (const auto& [snap, cue] : sink->received)
      if (cue) kinds.push_back(cue->kind);
    return kinds;
  }
  // Needs at least one publication, as back() on an empty vector is undefined. The reference may
  // dangle once the sink receives more.
  const Snapshot& lastSnap() const { return sink->received.back().first; }
  const std::optional<Cue>& lastCue() const { return sink->received.back().second; }
  size_t published() const { return sink->received.size(); }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(noon);
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  // Declared after the clock, because members are initialised in order and the engine is built
  // from it.
  TimerEngine engine{clock};
};

TEST_F(TimerEngineTest, StartEndsOnWholeMinuteAndWarnsOnlyWhenCrossed) {
  // Start rounds the end down: 12:00:30 plus 10 minutes is 12:10:30, which becomes 12:10:00. The
  // 570 seconds left round up to 10.
  startAt(at(12, 0, 30), 10, "토론");
  EXPECT_EQ(lastSnap(), (Snapshot{.phase = Phase::run, .end = at(12, 10, 0), .remain = 10,
                                  .label = "토론"}));
  EXPECT_EQ(lastCue(), (Cue{CueKind::start, at(12, 0, 30), std::nullopt}));

  tickThrough(at(12, 0, 31), at(12, 10, 0));
  // No warn10, because the run begins with less than ten minutes left and so never crosses that
  // mark.
  EXPECT_EQ(cueKinds(), (std::vector{CueKind::start, CueKind::warn5, CueKind::end}));
  EXPECT_EQ(lastSnap().phase, Phase::end);
  EXPECT_EQ(lastSnap().remain, 0);
  EXPECT_EQ(lastSnap().end, at(12, 10, 0));
  EXPECT_EQ(lastSnap().label, "토론");
  EXPECT_EQ(lastCue()->at, at(12, 10, 0));

  // warn5 came with remain 5 at exactly 12:05:00.
  for (const auto& [snap, cue] : sink->received)
    if (cue && cue->kind == CueKind::warn5) {
      EXPECT_EQ(cue->at, at(12, 5, 0));
      EXPECT_EQ(snap.remain, 5);
    }
}

TEST_F(TimerEngineTest, MinutesLeftRoundUpAndArePublishedOnlyWhenTheyChange) {
  startAt(at(12, 0, 0), 20);
  tickAt(at(12, 0, 59));  // 19 min 1 s left: still 20
  EXPECT_EQ(published(), 1u);
  tickAt(at(12, 1, 0));  // exactly 19
  EXPECT_EQ(published(), 2u);
  EXPECT_EQ(lastSnap().remain, 19);
  EXPECT_EQ(lastCue(), std::nullopt);
  tickAt(at(12, 1, 0.5));
  // 18 minutes 30 seconds left still rounds up to 19, so nothing new is published.
  tickAt(at(12, 1, 30));
  EXPECT_EQ(published(), 2u);
}

TEST_F(TimerEngineTest, TwentyMinutesAnnouncesBothWarnings) {
  startAt(at(12, 0, 0), 20);
  tickThrough(at(12, 0, 1), at(12, 20, 0));
  EXPECT_EQ(cueKinds(), (std::vector{CueKind::start, CueKind::warn10, CueKind::warn5,
                                     CueKind::end}));
  std::vector<Date> times;
  for (const auto& [snap, cue] : sink->received)
    if (cue) times.push_back(cue->at);
  EXPECT_EQ(times, (std::vector{at(12, 0, 0), at(12, 10, 0), at(12, 15, 0), at(12, 20, 0)}));
}

TEST_F(TimerEngineTest, StartClampsMinutes) {
  struct Case {
    int minutes;
    Date end;
  };
  // Minutes are held between 1 and 180 before the end is rounded down: -5 counts as 1, giving
  // 12:01:20 and then 12:01:00. Each start replaces the run before it.
  for (auto [minutes, end] : {Case{0, at(12, 1, 0)}, Case{-5, at(12, 1, 0)},
                              Case{500, at(15, 0, 0)}, Case{180, at(15, 0, 0)}}) {
    startAt(at(12, 0, 20), minutes);
    EXPECT_EQ(lastSnap().end, end) << minutes;
    EXPECT_EQ(lastCue()->kind, CueKind::start);
  }
}

TEST_F(TimerEngineTest, PositiveAdjustWhileIdleOrEndedStartsRoundedUp) {
  // Unlike Start, an adjustment that begins a run rounds the end up: 12:01:30 becomes 12:02:00,
  // and the 90 seconds left show as 2.
  handleAt(at(12, 0, 30), command::Adjust{1});
  EXPECT_EQ(lastSnap(), (Snapshot{.phase = Phase::run, .end = at(12, 2, 0), .remain = 2}));
  EXPECT_EQ(lastCue()->kind, CueKind::start);

  tickAt(at(12, 2, 0));
  ASSERT_EQ(lastSnap().phase, Phase::end);
  const size_t before = published();
  // With no run to shorten, a negative adjustment publishes nothing.
  handleAt(at(12, 3, 0), command::Adjust{-3});
  EXPECT_EQ(published(), before);
  handleAt(at(12, 3, 0), command::Adjust{3});
  EXPECT_EQ(lastSnap().end, at(12, 6, 0));
  EXPECT_EQ(lastCue()->kind, CueKind::start);
}

TEST_F(TimerEngineTest, LengtheningWithinTwoSecondsIsFoldedIntoTheStart) {
  startAt(at(12, 0, 30), 10);
  // Two seconds after the start still counts as part of it: the end moves, but there is no cue,
  // and the snapshot has no previous end or change time. One second later, below, the same command
  // is announced as a change.
  handleAt(at(12, 0, 32), command::Adjust{5});
  EXPECT_EQ(lastSnap(), (Snapshot{.phase = Phase::run, .end = at(12, 15, 0), .remain = 15}));
  EXPECT_EQ(lastCue(), std::nullopt);

  startAt(at(12, 0, 30), 10);
  handleAt(at(12, 0, 33), command::Adjust{5});
  EXPECT_EQ(lastSnap().end, at(12, 15, 0));
  EXPECT_EQ(lastSnap().prevEnd, at(12, 10, 0));
  EXPECT_EQ(lastSnap().changedAt, at(12, 0, 33));
  EXPECT_EQ(lastCue(), (Cue{CueKind::changed, at(12, 0, 33), 5}));
}

TEST_F(TimerEngineTest, ShorteningKeepsTheEndAMinuteAhead) {
  struct Case {
    const char* name;
    Date end;  // of the running countdown
    Date now;
    int delta;
    std::optional<Date> newEnd;  // none: nothing happens
  };
  // The new end may not come before the first whole minute at least 60 seconds away. At 12:07:00,
  // taking 5 from 12:10 would give 12:05, so the limit of 12:08 applies. At 12:08:50 the limit is
  // 12:09:50 rounded up to 12:10, the old end, so nothing happens. In the last case the limit is
  // 12:10:20 rounded up to 12:11:00, which is later than the old end of 12:10:30.
  const Case cases[] = {
      {"limited to next whole minute", at(12, 10, 0), at(12, 7, 0), -5, at(12, 8, 0)},
      {"60 s left refuses", at(12, 10, 0), at(12, 9, 0), -1, std::nullopt},
      {"limit equals old end", at(12, 10, 0), at(12, 8, 50), -10, std::nullopt},
      {"plain shortening", at(12, 10, 0), at(12, 1, 0), -5, at(12, 5, 0)},
      {"end off the minute moves later", at(12, 10, 30), at(12, 9, 20), -1, at(12, 11, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A test countdown gives an arbitrary end; move it by hand to the case's end.
    handleAt(c.end - 600, command::StartTest{600});
    handleAt(c.now, command::Adjust{c.delta});
    // The last cue is still that of the start, which shows that the refused adjustment published
    // no change.
    if (!c.newEnd) {
      EXPECT_EQ(lastCue()->kind, CueKind::start);
      EXPECT_EQ(lastSnap().end, c.end);
      continue;
    }
    EXPECT_EQ(lastSnap().end, c.newEnd);
    EXPECT_EQ(lastCue(), (Cue{CueKind::changed, c.now, c.delta}));
    EXPECT_EQ(lastSnap().prevEnd, c.end);
  }
}

TEST_F(TimerEngineTest, ShorteningDetailsOfTheExample) {
  startAt(at(12, 0, 0), 10);
  handleAt(at(12, 7, 0), command::Adjust{-5});
  // The end moved by just two minutes, from 12:10 to 12:08, yet the cue reports the five that were
  // asked for.
  EXPECT_EQ(lastSnap().remain, 1);
  EXPECT_EQ(lastCue()->delta, -5);
}

TEST_F(TimerEngineTest, LengtheningIsCappedAtThreeHoursButReportsTheAskedDelta) {
  startAt(at(12, 0, 0), 30);
  handleAt(at(12, 0, 0) + 10, command::Adjust{200});
  // 12:30 plus 200 minutes would be 15:50. The cap is three hours from now and is not rounded to a
  // minute, so the end is 15:00:10.
  EXPECT_EQ(lastSnap().end, at(12, 0, 10) + 10800);
  EXPECT_EQ(lastCue()->delta, 200);
  EXPECT_EQ(lastSnap().remain, 180);
  // Already at the cap: nothing moves, nothing is published.
  const size_t before = published();
  handleAt(at(12, 0, 10), command::Adjust{1});
  EXPECT_EQ(published(), before);
}

TEST_F(TimerEngineTest, AdjustZeroAndIdleShorteningDoNothing) {
  handleAt(at(12, 0, 0), command::Adjust{-1});
  handleAt(at(12, 0, 0), command::Adjust{0});
  EXPECT_EQ(published(), 0u);
  startAt(at(12, 0, 0), 10);
  handleAt(at(12, 1, 0), command::Adjust{0});
  // The one publication is the start; adjusting by zero adds none, even during a run.
  EXPECT_EQ(published(), 1u);
}

TEST_F(TimerEngineTest, LengtheningRearmsWarningsForTheNewEnd) {
  startAt(at(12, 0, 0), 20);
  tickThrough(at(12, 0, 1), at(12, 16, 0));  // warn10, warn5 done; 4 min left
  // The end moves from 12:20 to 12:28, back above both marks, so the warnings are due again at
  // 12:18 and 12:23.
  handleAt(at(12, 16, 0), command::Adjust{8});  // 12 min left
  tickThrough(at(12, 16, 1), at(12, 28, 0));
  EXPECT_EQ(cueKinds(), (std::vector{CueKind::start, CueKind::warn10, CueKind::warn5,
                                     CueKind::changed, CueKind::warn10, CueKind::warn5,
                                     CueKind::end}));
}

TEST_F(TimerEngineTest, BothWarningsDueInOneTickAnnounceOnlyWarn5) {
  // The very first tick has no previous tick to measure a gap against.
  startAt(at(12, 0, 0), 20);
  tickAt(at(12, 16, 0));
  // The cue carries the time of the tick, 12:16, not 12:15 when the mark was passed. The skipped
  // warn10 is not made up for later.
  EXPECT_EQ(lastCue(), (Cue{CueKind::warn5, at(12, 16, 0), std::nullopt}));
  EXPECT_EQ(lastSnap().remain, 4);
  tickThrough(at(12, 16, 1), at(12, 20, 0));
  EXPECT_EQ(cueKinds(), (std::vector{CueKind::start, CueKind::warn5, CueKind::end}));
}

TEST_F(TimerEngineTest, TestCountdownIsClampedAndLabelledByEdition) {
  const std::string word = Edition::current().isGlobal() ? "Test" : "시험";
  struct Case {
    int seconds;
    double runs;
    int remain;
  };
  // Seconds are held between 10 and 600, and the end is not rounded to a minute. The minutes left
  // still round up, so 61 seconds show as 2.
  for (auto [seconds, runs, remain] : {Case{5, 10, 1}, Case{60, 60, 1}, Case{61, 61, 2},
                                       Case{1000, 600, 10}}) {
    handleAt(at(12, 0, 30), command::StartTest{seconds});
    EXPECT_EQ(lastSnap(), (Snapshot{.phase = Phase::run, .end = at(12, 0, 30) + runs,
                                    .remain = remain, .label = word}))
        << seconds;
    EXPECT_EQ(lastCue(), (Cue{CueKind::start, at(12, 0, 30), std::nullopt}));
  }
}

TEST_F(TimerEngineTest, FinishHidesAndLaterTicksStaySilent) {
  startAt(at(12, 0, 0), 10);
  handleAt(at(12, 1, 0), command::Finish{});
  EXPECT_EQ(lastSnap(), Snapshot{});
  EXPECT_EQ(lastCue(), std::nullopt);
  // The ticks run past 12:10, the end of the finished countdown, to show that no warning or end
  // comes from it. The two publications are the start and the finish.
  tickThrough(at(12, 1, 1), at(12, 11, 0));
  EXPECT_EQ(published(), 2u);
  // Finish while idle publishes the hidden snapshot again.
  handleAt(at(12, 12, 0), command::Finish{});
  EXPECT_EQ(published(), 3u);
}

TEST_F(TimerEngineTest, SpecialGoesToTheHandlerOnly) {
  // With no handler set, the command has no visible effect.
  handleAt(at(12, 0, 0), command::Special{"x"});
  EXPECT_EQ(published(), 0u);
  std::string seen;
  engine.setSpecialHandler([&](const std::string& text, TimerEngine&) { seen = text; });
  engine.handle(command::Special{"hello"});
  EXPECT_EQ(seen, "hello");
  EXPECT_EQ(published(), 0u);
}

TEST_F(TimerEngineTest, WakeFromSleepResyncsWithoutLateWarnings) {
  startAt(at(12, 0, 0), 20);
  tickThrough(at(12, 0, 1), at(12, 4, 0));
  // The jump from 12:04 to 12:16 passes both marks. Resync publishes the new minutes without a cue
  // and treats both warnings as done, so the ticks that follow announce just the end.
  clock->setNow(at(12, 16, 0));
  engine.resync();
  EXPECT_EQ(lastSnap().remain, 4);
  EXPECT_EQ(lastCue(), std::nullopt);
  tickThrough(at(12, 16, 1), at(12, 20, 0));
  EXPECT_EQ(cueKinds(), (std::vector{CueKind::start, CueKind::end}));
}

TEST_F(TimerEngineTest, TickGapRearmsWithoutWake) {
  startAt(at(12, 0, 0), 20);
  tickThrough(at(12, 0, 1), at(12, 13, 0));
  // A four-minute gap between ticks is treated like a sleep: the 12:15 mark fell inside it, so
  // warn5 is dropped. The warn10 in the list below was announced earlier, at 12:10.
  tickAt(at(12, 17, 0));
  EXPECT_EQ(lastSnap().remain, 3);
  EXPECT_EQ(lastCue(), std::nullopt);
  tickThrough(at(12, 17, 1), at(12, 20, 0));
  EXPECT_EQ(cueKinds(), (std::vector{CueKind::start, CueKind::warn10, CueKind::end}));
}

TEST_F(TimerEngineTest, EndReachedDuringSleepIsAnnouncedAtWake) {
  startAt(at(12, 0, 0), 10);
  tickAt(at(12, 0, 1));
  clock->setNow(at(12, 30, 0));
  engine.resync();
  // Unlike a missed warning, a missed end is still announced, with the time of waking rather than
  // 12:10.
  EXPECT_EQ(lastCue(), (Cue{CueKind::end, at(12, 30, 0), std::nullopt}));
}

TEST_F(TimerEngineTest, ClockSetBackAnnouncesWarningsAgain) {
  startAt(at(12, 0, 0), 20);
  tickThrough(at(12, 0, 1), at(12, 12, 0));  // warn10 announced
  clock->setNow(at(12, 5, 0));               // the clock was set back 7 minutes
  // At 12:05 there are 15 minutes left again, so warn10 is due a second time at 12:10.
  engine.resync();
  tickThrough(at(12, 5, 1), at(12, 20, 0));
  EXPECT_EQ(cueKinds(), (std::vector{CueKind::start, CueKind::warn10, CueKind::warn10,
                                     CueKind::warn5, CueKind::end}));
}

TEST_F(TimerEngineTest, ResyncOutsideARunDoesNothing) {
  engine.resync();
  // This run ends at 12:01, so the second resync and tick meet an ended countdown, while the first
  // resync met an idle engine.
  startAt(at(12, 0, 0), 1);
  tickAt(at(12, 1, 0));
  const size_t before = published();
  engine.resync();
  tickAt(at(12, 2, 0));
  EXPECT_EQ(published(), before);
}

TEST_F(TimerEngineTest, RepeatedStartsEachAnnounce) {
  startAt(at(12, 0, 0), 10);
  startAt(at(12, 0, 0.5), 10);
  EXPECT_EQ(cueKinds(), (std::vector{CueKind::start, CueKind::start}));
  // Two +2 links while idle: a 2-minute start, then a silent lengthening.
  handleAt(at(12, 1, 0), command::Finish{});
  // The first adjustment gives 12:03:30, rounded up to 12:04. The second comes half a second
  // later, within the two seconds of grace, and moves the end to 12:06 without a cue.
  handleAt(at(12, 1, 30), command::Adjust{2});
  handleAt(at(12, 1, 30.5), command::Adjust{2});
  EXPECT_EQ(lastSnap().end, at(12, 6, 0));
  EXPECT_EQ(lastCue(), std::nullopt);
}

TEST_F(TimerEngineTest, EachSinkGetsItsOwnCopyInOrder) {
  struct Mutating final : CueSink {
    std::vector<std::string>* order;
    void receive(Snapshot snap, std::optional<Cue>) override {
      order->push_back("first");
      // Changes this sink's own copy; neither the next sink nor the engine's snapshot may show it.
      snap.label = "changed by sink";
    }
  };
  struct Reading final : CueSink {
    std::vector<std::string>* order;
    std::optional<std::string> label;
    void receive(Snapshot snap, std::optional<Cue>) override {
      order->push_back("second");
      label = snap.label;
    }
  };
  std::vector<std::string> order;
  auto first = std::make_shared<Mutating>();
  first->order = &order;
  auto second = std::make_shared<Reading>();
  second->order = &order;
  // Replaces the fixture's recording sink, so lastSnap() and published() do not see the start
  // below.
  engine.setSinks({first, second});
  startAt(at(12, 0, 0), 5, "x");
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(second->label, "x");
  EXPECT_EQ(engine.snap().label, "x");
}

}  // namespace
