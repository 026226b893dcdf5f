// Before the X11 headers, whose None and Bool macros break GoogleTest's declarations.
#include <gtest/gtest.h>

#include "platform/ActiveWindowWatcher.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>

#include "platform/GObjectPtr.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/OtherProgramTest.h"
#include "tests/support/OtherWindow.h"

using namespace std::chrono_literals;

namespace tavi {
namespace {

class ActiveWindowWatcherTest : public test::OtherProgramTest {
 protected:
  void TearDown() override {
    if (own_) gtk_widget_destroy(own_.get());
  }

  // Shows a window of this process and makes it the active one; returns its id.
  unsigned long activateOwnWindow() {
    // GTK owns top-level windows; ours is an extra reference, and the window is destroyed by hand.
    own_ = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(GTK_WINDOW(own_.get()), "control");
    gtk_widget_show(own_.get());
    const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(own_.get()));
    EXPECT_TRUE(test::activate(xid)) << "our window did not become active";
    return xid;
  }

  GObjectPtr<GtkWidget> own_;
};

TEST_F(ActiveWindowWatcherTest, GivesTheFocusBackToTheProgramInFront) {
  ActiveWindowWatcher watcher;
  EXPECT_FALSE(watcher.ownWindowActive());
  EXPECT_EQ(watcher.lastOtherWindow(), presentation_->xid());

  activateOwnWindow();
  ASSERT_TRUE(test::waitUntil([&] { return watcher.ownWindowActive(); }));
  EXPECT_EQ(watcher.lastOtherWindow(), presentation_->xid());

  watcher.activateLastOther();
  EXPECT_TRUE(test::waitUntil([&] { return test::activeWindow() == presentation_->xid(); }));
  EXPECT_TRUE(test::waitUntil([&] { return !watcher.ownWindowActive(); }));
}

TEST_F(ActiveWindowWatcherTest, RemembersTheOtherWindowActiveLast) {
  ActiveWindowWatcher watcher;
  test::OtherWindow second("second program");
  ASSERT_TRUE(test::activate(second.xid()));
  EXPECT_TRUE(test::waitUntil([&] { return watcher.lastOtherWindow() == second.xid(); }));

  activateOwnWindow();
  ASSERT_TRUE(test::waitUntil([&] { return watcher.ownWindowActive(); }));
  watcher.activateLastOther();
  EXPECT_TRUE(test::waitUntil([&] { return test::activeWindow() == second.xid(); }));
}

TEST_F(ActiveWindowWatcherTest, StartedWhileOurWindowIsActiveKnowsNoOther) {
  const unsigned long own = activateOwnWindow();
  ActiveWindowWatcher watcher;
  EXPECT_TRUE(watcher.ownWindowActive());
  EXPECT_EQ(watcher.lastOtherWindow(), std::nullopt);

  watcher.activateLastOther();
  EXPECT_FALSE(test::waitUntil([&] { return test::activeWindow() != own; }, 500ms));
}

TEST_F(ActiveWindowWatcherTest, AClosedProgramIsForgottenNotActivated) {
  ActiveWindowWatcher watcher;
  const unsigned long own = activateOwnWindow();
  ASSERT_TRUE(test::waitUntil([&] { return watcher.ownWindowActive(); }));
  presentation_->close();

  // Asking about a window that is gone is an X error, which must not end the process.
  watcher.activateLastOther();
  EXPECT_EQ(watcher.lastOtherWindow(), std::nullopt);
  EXPECT_EQ(test::activeWindow(), own);
}

}  // namespace
}  // namespace tavi
