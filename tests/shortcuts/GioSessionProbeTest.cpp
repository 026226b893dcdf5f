/*
 * Checks the real probe against the process environment and the session bus, first without a
 * portal and then with a fake one run as a child process.
 */
#include <gtest/gtest.h>

#include <optional>

#include "shortcuts/GioSessionProbe.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnv.h"

namespace tavi {
namespace {

TEST(GioSessionProbeTest, ReadsTheEnvironmentAndAsksTheBusForThePortal) {
  GioSessionProbe probe;
  {
    // A variable set to nothing must count as unset.
    const test::ScopedEnv empty("XDG_SESSION_TYPE", "");
    EXPECT_EQ(probe.environment("XDG_SESSION_TYPE"), std::nullopt);
  }
  {
    const test::ScopedEnv set("XDG_SESSION_TYPE", "wayland");
    EXPECT_EQ(probe.environment("XDG_SESSION_TYPE"), "wayland");
  }
  // Holds only on a bus where no real portal is running.
  EXPECT_FALSE(probe.hasBusName("org.freedesktop.portal.Desktop"));
  EXPECT_EQ(probe.globalShortcutsPortal(), std::nullopt);

  test::ChildProcess portal({TAVI_FAKE_PORTAL});
  // Waiting for this line keeps the questions below from overtaking the child's start.
  ASSERT_EQ(portal.readLine(), "READY");
  EXPECT_TRUE(probe.hasBusName("org.freedesktop.portal.Desktop"));
  EXPECT_EQ(probe.globalShortcutsPortal(), 1u);
}

}  // namespace
}  // namespace tavi
