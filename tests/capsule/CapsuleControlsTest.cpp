/*
 * Drives the capsule's buttons against a real timer engine on a fake clock, with a display and a
 * playlist that only record what they are told. An action goes through CapsuleControls, which
 * looks at the engine's phase and its own mini flag and then changes the engine, the display or
 * the playlist. Engine updates come back through receive(), which can restore the full size. Most
 * tests leave the controls out of the engine's sinks, so phase and size can be set independently;
 * the last test connects them to check the order of delivery.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/JsonSettingsStore.h"
#include "capsule/CapsuleControls.h"
#include "capsule/SkinBridge.h"
#include "tests/support/DiagCapture.h"
#include "tests/support/FakePage.h"
#include "timer/Clock.h"

using namespace tavi;
using Action = CapsuleControls::Action;

namespace {

class RecordingDisplay final : public CapsuleDisplay {
 public:
  // Keeps repeated values too, so a test can tell one notification from two.
  void setMini(bool mini) override { shown.push_back(mini); }
  std::vector<bool> shown;
};

class FakePlaylist final : public PlaylistControls {
 public:
  bool userPaused() const override { return paused; }
  // Changes the flag as well as recording the call, since the music button reads userPaused() to
  // choose between pausing and resuming.
  bool pauseByUser() override {
    calls.push_back("pause");
    paused = true;
    return true;
  }
  void resumeByUser() override {
    calls.push_back("resume");
    paused = false;
  }
  void userSetVolume(int volume) override { calls.push_back("volume " + std::to_string(volume)); }

  bool paused = false;
  std::vector<std::string> calls;
};

// A real engine on a fake clock; the controls are not among its sinks unless a test adds them.
struct Rig {
  Rig() { controls.display = display; }
  // Starts a ten-minute practice.
  void start() { engine.handle(command::Start{10, std::nullopt}); }
  // Eleven minutes take the clock past the ten-minute practice with room to spare. Moving the
  // clock is not enough: the tick lets the engine act on the new time.
  void reachEnd() {
    clock->advance(11 * 60);
    engine.tick();
  }

  // The order of these members matters: the engine is built from the clock, and the controls from
  // the engine and the playlist, so those must exist first.
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(1'700'000'030);
  TimerEngine engine{clock};
  std::shared_ptr<FakePlaylist> playlist = std::make_shared<FakePlaylist>();
  std::shared_ptr<RecordingDisplay> display = std::make_shared<RecordingDisplay>();
  CapsuleControls controls{engine, playlist};
};

struct CapsuleControlsTest : testing::Test, Rig {};

// What one action did, in a few words: to the engine, the display and the playlist.
std::string effect(const Snapshot& before, const Snapshot& after, const std::vector<bool>& shown,
                   const std::vector<std::string>& calls) {
  std::string what;
  if (before.phase != Phase::hidden && after.phase == Phase::hidden) what += "finish ";
  // The ends are compared only when both snapshots have one, so an action that finishes the
  // practice is reported as "finish" and not also as a time change.
  if (before.end && after.end && *after.end != *before.end)
    what += *after.end > *before.end ? "later " : "earlier ";
  for (bool mini : shown) what += mini ? "mini " : "full ";
  for (const auto& call : calls) what += call + " ";
  // Drops the trailing space, so that an action without effect gives exactly the empty string in
  // the table.
  if (!what.empty()) what.pop_back();
  return what;
}

}  // namespace

TEST(CapsuleControls, ActionsDependOnThePhaseAndTheSize) {
  enum class Setup { hidden, run, end };
  struct Case {
    Action action;
    // hidden, hidden+mini, run, run+mini, end, end+mini
    const char* effects[6];
  };
  // Closing works in both sizes, while music and the minute buttons need a running practice at
  // full size. Expanding works even when hidden, provided the flag is still mini.
  const Case cases[] = {
      {Action::close, {"", "", "finish", "finish", "finish", "finish"}},
      {Action::minimize, {"", "", "mini", "", "mini", ""}},
      {Action::expand, {"", "full", "", "full", "", "full"}},
      {Action::music, {"", "", "pause", "", "", ""}},
      {Action::minus1, {"", "", "earlier", "", "", ""}},
      {Action::plus1, {"", "", "later", "", "", ""}},
  };
  for (const auto& c : cases) {
    for (int column = 0; column < 6; ++column) {
      // Columns come in pairs, full size then mini: column 3 gives 3 / 2 = 1, a running practice,
      // and 3 % 2 = 1, minimized.
      const auto setup = static_cast<Setup>(column / 2);
      const bool mini = column % 2 == 1;
      Rig rig;
      // Minimizing does nothing while the capsule is hidden, so the hidden and mini column starts
      // a practice, minimizes it and then finishes it. The flag survives because the engine does
      // not report to these controls.
      if (setup != Setup::hidden || mini) rig.start();
      if (mini) rig.controls.perform(Action::minimize);
      if (setup == Setup::hidden && mini) rig.engine.handle(command::Finish{});
      if (setup == Setup::end) rig.reachEnd();
      // Past the start, so that one more minute is not merged into the start.
      rig.clock->advance(10);
      // Forgets the minimizing done during setup, so the comparison sees only the action under
      // test.
      rig.display->shown.clear();

      const Snapshot before = rig.engine.snap();
      rig.controls.perform(c.action);
      EXPECT_EQ(effect(before, rig.engine.snap(), rig.display->shown, rig.playlist->calls), c.effects[column])
          << rawValue(c.action) << " in column " << column;
    }
  }
}

TEST_F(CapsuleControlsTest, MinimizeTwiceShowsItOnce) {
  start();
  controls.perform(Action::minimize);
  controls.perform(Action::minimize);
  EXPECT_EQ(display->shown, std::vector<bool>{true});
  EXPECT_TRUE(controls.mini());

  clock->advance(10);
  // While minimized, the added minute must be refused and this end stay as it is. After expanding,
  // the same action moves it by 60 seconds.
  const Date end = *engine.snap().end;
  controls.perform(Action::plus1);
  EXPECT_EQ(engine.snap().end, end);
  controls.perform(Action::expand);
  controls.perform(Action::plus1);
  EXPECT_EQ(engine.snap().end, end + 60);
}

TEST_F(CapsuleControlsTest, MusicButtonPausesOrResumes) {
  start();
  controls.perform(Action::music);
  controls.perform(Action::music);
  EXPECT_EQ(playlist->calls, (std::vector<std::string>{"pause", "resume"}));

  // A null playlist is allowed: the music button and the volume then do nothing. The shared
  // recorder still holds the two earlier calls.
  CapsuleControls silent(engine, nullptr);
  silent.perform(Action::music);
  silent.setVolume(30);
  EXPECT_EQ(playlist->calls.size(), 2u);
}

TEST_F(CapsuleControlsTest, VolumeIsClampedForThePlaylist) {
  for (int volume : {250, -5, 40}) controls.setVolume(volume);
  EXPECT_EQ(playlist->calls, (std::vector<std::string>{"volume 100", "volume 0", "volume 40"}));
}

TEST_F(CapsuleControlsTest, StartEndAndHidingBringTheCapsuleBack) {
  struct Case {
    Snapshot snap;
    std::optional<CueKind> cue;
    bool expands;
  };
  const Case cases[] = {
      {Snapshot{.phase = Phase::run}, CueKind::start, true},
      {Snapshot{.phase = Phase::end}, CueKind::end, true},
      {Snapshot{.phase = Phase::hidden}, std::nullopt, true},
      {Snapshot{.phase = Phase::run}, CueKind::warn10, false},
      {Snapshot{.phase = Phase::run}, CueKind::changed, false},
      {Snapshot{.phase = Phase::run}, std::nullopt, false},
  };
  // The actions below consult the engine's own phase, not the snapshots passed to receive(), so
  // minimizing needs a practice running here.
  start();
  for (const auto& c : cases) {
    // Expanding first and then minimizing gives the same mini state whatever the previous case
    // left behind.
    controls.perform(Action::expand);
    controls.perform(Action::minimize);
    display->shown.clear();
    std::optional<Cue> cue;
    if (c.cue) cue = Cue{*c.cue, clock->now(), std::nullopt};
    controls.receive(c.snap, cue);
    EXPECT_EQ(controls.mini(), !c.expands) << rawValue(c.snap.phase);
    // Returning to full size must be shown exactly once, and a case that does not expand must show
    // nothing.
    EXPECT_EQ(display->shown, c.expands ? std::vector<bool>{false} : std::vector<bool>{});
  }

  // Full size already: nothing to show.
  controls.perform(Action::expand);
  display->shown.clear();
  controls.receive(Snapshot{.phase = Phase::run}, Cue{CueKind::start, clock->now(), std::nullopt});
  EXPECT_TRUE(display->shown.empty());
}

TEST_F(CapsuleControlsTest, WithoutADisplayTheFlagStillChanges) {
  start();
  display.reset();
  controls.perform(Action::minimize);
  EXPECT_TRUE(controls.mini());
  controls.perform(Action::expand);
  EXPECT_FALSE(controls.mini());
}

TEST_F(CapsuleControlsTest, NamedActionsAreLoggedAndUnknownOnesIgnored) {
  start();
  clock->advance(10);
  const Date end = *engine.snap().end;
  test::DiagCapture diag;
  // Names match exactly, including case, so "Plus1" is as unknown as "reload" and is not even
  // logged.
  controls.performNamed("reload");
  controls.performNamed("Plus1");
  EXPECT_EQ(diag.written(), "");
  EXPECT_EQ(engine.snap().end, end);

  controls.performNamed("plus1");
  // Skips the first 20 characters and compares the message alone. If less than that was written,
  // substr throws and the test fails as well.
  EXPECT_EQ(diag.written().substr(20), " 캡슐 버튼 plus1\n");
  EXPECT_EQ(engine.snap().end, end + 60);
}

TEST_F(CapsuleControlsTest, NewPracticeReachesTheSkinBeforeTheExpansion) {
  JsonSettingsStore settings;
  test::FakePage page;
  auto bridge = std::make_shared<SkinBridge>(page, settings);
  auto shared = std::make_shared<CapsuleControls>(engine, playlist);
  shared->display = bridge;
  // The bridge comes before the controls. With the order reversed, the controls would expand the
  // capsule before the page had heard of the new practice.
  engine.setSinks({bridge, shared});
  bridge->handleMessage({{"type", "ready"}});
  start();
  shared->perform(Action::minimize);
  // Only the scripts caused by the second start should remain to be counted.
  page.scripts.clear();

  clock->advance(30);
  engine.handle(command::Start{20, std::nullopt});
  ASSERT_EQ(page.scripts.size(), 2u);
  EXPECT_NE(page.scripts[0].find(R"("cue":"start")"), std::string::npos) << page.scripts[0];
  EXPECT_EQ(page.scripts[1], "tavi.mini&&tavi.mini(false)");
}
