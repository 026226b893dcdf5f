/*
 * Checks that delayed tasks run from the main loop in the order they fall due, that cancelled ones
 * do not run, and that destroying the scheduler drops what is still waiting.
 */
#include "base/MainLoopScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/MainLoop.h"

namespace tavi {
namespace {

using namespace std::chrono_literals;

TEST(MainLoopSchedulerTest, RunsTasksLaterInDueOrderAndNotCancelledOnes) {
  MainLoopScheduler scheduler;
  std::string ran;
  scheduler.after(0.05, [&] { ran += "b"; });
  const auto cancelled = scheduler.after(0.02, [&] { ran += "x"; });
  scheduler.after(0, [&] {
    ran += "a";
    scheduler.after(0, [&] { ran += "c"; });  // scheduled from a task: runs later, not now
  });
  scheduler.cancel(cancelled);
  EXPECT_EQ(ran, "");  // never from inside after()
  EXPECT_TRUE(test::runMainLoopUntil([&] { return ran.size() == 3; }, 2000ms));
  // "a" runs first and schedules "c" with no delay, which still comes before "b" at 0.05 seconds.
  EXPECT_EQ(ran, "acb");
  scheduler.cancel(cancelled);  // already gone: ignored
}

TEST(MainLoopSchedulerTest, ATaskMayEndItsScheduler) {
  auto scheduler = std::make_unique<MainLoopScheduler>();
  bool later = false;
  scheduler->after(0.5, [&] { later = true; });
  // The scheduler is destroyed while it runs this task, so it must not touch its own members
  // afterwards.
  scheduler->after(0, [&] { scheduler.reset(); });
  EXPECT_TRUE(test::runMainLoopUntil([&] { return !scheduler; }, 2000ms));
  // Waits beyond the 0.5 seconds at which the dropped task would have run.
  test::runMainLoopUntil([] { return false; }, 700ms);
  EXPECT_FALSE(later);  // dropped with its scheduler
}

}  // namespace
}  // namespace tavi
