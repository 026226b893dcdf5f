/*
 * Checks that the ticker keeps a task scheduled only while the playlist controller has something
 * to wait for or to fade, and rests otherwise. A real controller runs on a fake player, clock and
 * scheduler. Tests send it snapshots, cues and player reports, move time on with run(), then look
 * at the ticker, the pending tasks and the calls the player received.
 */
#include "music/MusicTicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "base/JsonSettingsStore.h"
#include "tests/support/FakeMusicPlayers.h"
#include "tests/support/FakeScheduler.h"

using namespace tavi;

namespace {

// 2026-01-01 12:00:00 UTC.
constexpr Date t0 = 1767268800;

class MusicTickerTest : public testing::Test {
 protected:
  void make(bool withLink = true) {
    // Stored before the controller is created, because creating it starts the load of this link.
    if (withLink) settings.set("music.video", std::string("abcdefghijk"));
    controller = PlaylistController::create(clock, player, settings);
    ticker = std::make_unique<MusicTicker>(scheduler, controller);
  }
  // The clock and the main loop move on together.
  void run(double seconds) {
    // The clock moves first so that a tick sees the new time. The small margin keeps rounding in
    // the summed steps from adding one step too many.
    for (double done = 0; done < seconds - 1e-9; done += MusicTicker::interval) {
      clock->advance(MusicTicker::interval);
      scheduler.advance(MusicTicker::interval);
    }
  }
  void startPractice(double seconds) {
    end = clock->now() + seconds;
    controller->receive(Snapshot{.phase = Phase::run, .end = end}, Cue{CueKind::start, clock->now(), std::nullopt});
  }
  // Ready and resting.
  void makeReady() {
    // Time has to pass after the ready report for the ticker to come to rest. The calls are
    // cleared so that later counts start at zero.
    make();
    player->onReady(0);
    run(1);
    ASSERT_FALSE(ticker->ticking());
    player->calls.clear();
  }
  // Searches from the newest call back, so "volume 21" as the last volume call gives 21. Without
  // any volume call the result is -1.
  int level() const {
    for (auto it = player->calls.rbegin(); it != player->calls.rend(); ++it)
      if (it->starts_with("volume ")) return std::stoi(it->substr(7));
    return -1;
  }
  long count(const std::string& call) const { return std::count(player->calls.begin(), player->calls.end(), call); }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(t0);
  std::shared_ptr<test::FakeYouTube> player = std::make_shared<test::FakeYouTube>();
  JsonSettingsStore settings;
  FakeScheduler scheduler;
  std::shared_ptr<PlaylistController> controller;
  // Declared after the controller and scheduler it is built on, so it is destroyed before them.
  std::unique_ptr<MusicTicker> ticker;
  Date end = 0;
};

TEST_F(MusicTickerTest, RestsWhileNothingCanChange) {
  make(false);
  EXPECT_FALSE(ticker->ticking());
  EXPECT_EQ(scheduler.pending(), 0u);
  startPractice(600);  // no link: the practice runs without music
  EXPECT_FALSE(ticker->ticking());
  EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(MusicTickerTest, TicksWhileALoadWaitsAndRestsOnceReady) {
  make();
  EXPECT_TRUE(ticker->ticking());
  // Long enough for the load to time out once. The retry is waiting too, so the ticker goes on.
  run(12.5);
  EXPECT_EQ(count("reload"), 1);  // the load timeout still fires
  EXPECT_TRUE(ticker->ticking());
  player->onReady(0);
  run(0.5);
  EXPECT_FALSE(ticker->ticking());
  EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(MusicTickerTest, APracticeWakesItAndNoFadeIsLost) {
  makeReady();
  startPractice(60);
  ASSERT_TRUE(ticker->ticking());
  run(10);
  // The fade is not even: 21 after ten seconds, then 39 more in the next ten.
  EXPECT_EQ(level(), 21);  // the fade-in, ten seconds in
  run(10);
  EXPECT_EQ(level(), 60);
  run(25);
  EXPECT_EQ(level(), 21);  // the fade-out, fifteen seconds left
  run(15);
  EXPECT_EQ(level(), 0);
  controller->receive(Snapshot{.phase = Phase::end, .end = end}, Cue{CueKind::end, end, std::nullopt});
  EXPECT_EQ(count("pause"), 1);
  run(0.5);
  EXPECT_FALSE(ticker->ticking());
}

TEST_F(MusicTickerTest, ClosingTheCapsuleFinishesItsQuickFadeThenRests) {
  makeReady();
  startPractice(600);
  run(20);
  // An empty snapshot without a cue closes the capsule. From 60 the volume is halved after 1.5
  // seconds and reaches 0 after 3, when the pause follows.
  controller->receive(Snapshot{}, std::nullopt);
  run(1.5);
  EXPECT_EQ(level(), 30);
  run(1.5);
  EXPECT_EQ(level(), 0);
  EXPECT_EQ(count("pause"), 1);
  run(0.5);
  EXPECT_FALSE(ticker->ticking());
}

TEST_F(MusicTickerTest, ReportsAndTheTeacherWakeItAgain) {
  makeReady();
  player->onError(-2);  // the back end restarts while nothing plays
  EXPECT_TRUE(ticker->ticking());
  run(12.5);
  EXPECT_EQ(count("reload"), 1);
  // Ends the waiting load before the practice starts, so twenty seconds later the music is at full
  // volume.
  player->onReady(0);
  startPractice(600);
  run(20);
  ASSERT_TRUE(controller->pauseByUser());
  run(0.5);
  EXPECT_FALSE(ticker->ticking());
  controller->resumeByUser();
  EXPECT_TRUE(ticker->ticking());
  EXPECT_EQ(level(), 60);
}

TEST_F(MusicTickerTest, LeavesNothingBehindWhenGone) {
  makeReady();
  startPractice(600);
  // One task is pending while it ticks; destroying the ticker must cancel it.
  ASSERT_EQ(scheduler.pending(), 1u);
  ticker.reset();
  EXPECT_EQ(scheduler.pending(), 0u);
  controller->pauseByUser();
  controller->resumeByUser();  // would wake a ticker that no longer exists
  EXPECT_EQ(scheduler.pending(), 0u);
}

}  // namespace
