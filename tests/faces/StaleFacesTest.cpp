/*
 * Tests how StaleFaces gathers change marks into redraws: mark() only schedules, and the joined
 * callbacks run on a later turn of the scheduler. The fake scheduler lets each test decide when
 * that turn comes, and counters in the callbacks show how often each face was redrawn.
 */
#include <gtest/gtest.h>

#include <memory>

#include "faces/StaleFaces.h"
#include "tests/support/FakeScheduler.h"

using namespace tavi;

TEST(StaleFaces, ABurstOfChangesInOneTurnRedrawsEachFaceOnceOnTheNext) {
  FakeScheduler scheduler;
  StaleFaces faces(scheduler);
  int tray = 0, window = 0;
  faces.join([&] { ++tray; });
  faces.join([&] { ++window; });
  for (int i = 0; i < 5; ++i) faces.mark();
  EXPECT_EQ(tray + window, 0) << "not inside the turn that marked them";
  scheduler.runPending();
  EXPECT_EQ(tray, 1);
  EXPECT_EQ(window, 1);
  scheduler.advance(10);
  EXPECT_EQ(tray, 1) << "no change, no redraw";
  faces.mark();
  scheduler.runPending();
  EXPECT_EQ(tray, 2);
  EXPECT_EQ(window, 2);
}

TEST(StaleFaces, AMarkDuringARedrawComesOnTheTurnAfter) {
  FakeScheduler scheduler;
  StaleFaces faces(scheduler);
  int redraws = 0;
  faces.join([&] {
    // Marks only on the first redraw; marking on each one would schedule turns without end.
    if (++redraws == 1) faces.mark();
  });
  faces.mark();
  scheduler.advance(0);
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(StaleFaces, AFaceThatLeftOrWentWithItsFacesIsNotRedrawn) {
  FakeScheduler scheduler;
  int left = 0, stays = 0;
  {
    StaleFaces faces(scheduler);
    StaleFaces::FaceID first = 0;
    // The first face to redraw makes the other leave, as a face destroyed by an action would.
    StaleFaces::FaceID second = 0;
    // The callback captures second by reference because its id is known only after the next join;
    // it is set by the time the redraw runs.
    first = faces.join([&] {
      ++stays;
      faces.leave(second);
    });
    second = faces.join([&] { ++left; });
    faces.mark();
    scheduler.runPending();
    EXPECT_EQ(stays, 1);
    EXPECT_EQ(left, 0);
    faces.leave(first);
    faces.mark();
    scheduler.runPending();
    EXPECT_EQ(stays, 1);

    faces.join([&] { ++stays; });
    faces.mark();
  }
  // The scheduler outlives the faces here, so a redraw left queued would still run and raise the
  // count to 2.
  scheduler.runPending();
  EXPECT_EQ(stays, 1) << "the pending redraw went with the faces";
}
