/*
 * Runs commands and music switches through a PartsDesk over the rig's real engine and playlist,
 * then checks both those parts and the state it reports.
 */
#include <gtest/gtest.h>

#include "base/Edition.h"
#include "remote/PartsDesk.h"
#include "tests/support/AppRig.h"

using namespace tavi;

TEST(PartsDesk, DrivesTheEngineAndTheMusicAndShowsWhatTheyDo) {
  test::AppRig rig;
  PartsDesk desk(rig.engine, *rig.playlist);
  EXPECT_EQ(desk.state()["phase"], "hidden");
  EXPECT_EQ(desk.state()["edition"], std::string(Edition::current().rawValue()));

  desk.run(command::Start{10, "토론"});
  const auto running = desk.state();
  EXPECT_EQ(running["phase"], "run");
  // Compared with the engine's own snapshot, so the desk must pass on that value unaltered.
  EXPECT_EQ(running["remain"], rig.engine.snap().remain);
  EXPECT_EQ(running["label"], "토론");
  EXPECT_TRUE(running.contains("end"));

  desk.setMusicOn(true);
  EXPECT_TRUE(rig.playlist->enabled());
  EXPECT_EQ(desk.state()["music"]["on"], true);
  desk.setMusicOn(false);
  EXPECT_FALSE(rig.playlist->enabled());

  desk.run(command::Finish{});
  EXPECT_EQ(desk.state()["phase"], "hidden");
}
