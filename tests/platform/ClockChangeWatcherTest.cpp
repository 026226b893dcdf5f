#include "platform/ClockChangeWatcher.h"

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>

#include "tests/support/DesktopTools.h"

namespace tavi {
namespace {

using namespace std::chrono_literals;

constexpr const char* kCannotSetClock = "this process may not set the clock (needs CAP_SYS_TIME)";

// Sets the wall clock to the time it already shows: the machine's time moves by microseconds at
// most, yet the kernel treats it as a change. False when this process may not set the clock.
bool setClockToItself() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return clock_settime(CLOCK_REALTIME, &now) == 0;
}

class ClockChangeWatcherTest : public testing::Test {
 protected:
  void watch(ClockChangeWatcher& watcher) {
    watcher.onChange = [this] { ++changes_; };
  }

  int changes_ = 0;
};

TEST_F(ClockChangeWatcherTest, EverySettingOfTheClockIsReported) {
  ClockChangeWatcher watcher;
  watch(watcher);
  if (!setClockToItself()) GTEST_SKIP() << kCannotSetClock;
  EXPECT_TRUE(test::waitUntil([&] { return changes_ == 1; }));

  ASSERT_TRUE(setClockToItself());
  EXPECT_TRUE(test::waitUntil([&] { return changes_ == 2; }));
  EXPECT_FALSE(test::waitUntil([&] { return changes_ > 2; }, 200ms));
}

// The alarm is normally set a century ahead; here it is near, to see its expiry handled.
TEST_F(ClockChangeWatcherTest, ExpiryIsNoChangeAndDoesNotKeepTheLoopBusy) {
  ClockChangeWatcher watcher(20ms);
  watch(watcher);
  bool over = false;
  g_timeout_add(
      300,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &over);
  int iterations = 0;
  for (; !over; ++iterations) g_main_context_iteration(nullptr, TRUE);
  // About one wake-up per expiry; a timer left unread would be dispatched without pause.
  EXPECT_LT(iterations, 100);
  EXPECT_EQ(changes_, 0);

  // Still watching after all those expiries.
  if (!setClockToItself()) GTEST_SKIP() << kCannotSetClock;
  EXPECT_TRUE(test::waitUntil([&] { return changes_ == 1; }));
}

}  // namespace
}  // namespace tavi
