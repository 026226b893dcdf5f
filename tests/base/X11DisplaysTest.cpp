// Before the X11 headers, whose None and Bool macros break GoogleTest's declarations.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <regex>
#include <string>
#include <vector>

#include "base/X11Displays.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/GtkTest.h"
#include "tests/support/OtherWindow.h"
#include "tests/support/VirtualMonitors.h"

using namespace std::chrono_literals;

namespace tavi {
namespace {

// Each test reads the real X server through GTK, and monitors_ lets it change what that server
// reports.
class X11DisplaysTest : public test::GtkTest {
 protected:
  // Read from the server, so the tests do not depend on the size of the virtual screen.
  static Rect rootRect() {
    GdkWindow* root = gdk_get_default_root_window();
    return {0, 0, double(gdk_window_get_width(root)), double(gdk_window_get_height(root))};
  }

  test::VirtualMonitors monitors_;
};

TEST_F(X11DisplaysTest, TheServersOutputIsOneDisplayNamedByItsConnector) {
  X11Displays displays;
  const std::vector<DisplayInfo> list = displays.displays();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].key, "main");
  EXPECT_EQ(list[0].name, "screen");
  EXPECT_EQ(list[0].frame, rootRect());
  // With no dock open, nothing is taken off the frame.
  EXPECT_EQ(list[0].workarea, rootRect());
  EXPECT_FALSE(list[0].builtIn);

  // The list holds beginnings of connector names: "scr" is enough to mark "screen" as built in,
  // while the default list above does not match it.
  X11Displays laptop({"scr"});
  EXPECT_TRUE(laptop.displays()[0].builtIn);
}

TEST_F(X11DisplaysTest, TheEdidGivesAStableKeyAndTheModelName) {
  X11Displays displays;
  int changes = 0;
  displays.onChange = [&changes] { ++changes; };
  // Changes reach the program as X events, so the tests wait with the main loop running and do not
  // expect the new state at once.
  monitors_.setEdid(monitors_.edid("DEL", "Projector"));
  EXPECT_TRUE(test::waitUntil([&] { return changes > 0; })) << "no change notice for a new EDID";
  const DisplayInfo projector = displays.displays().at(0);
  const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  EXPECT_TRUE(std::regex_match(projector.key, uuid)) << projector.key;
  EXPECT_EQ(projector.name, "DEL Projector");

  // The same monitor again gives the same key; another monitor another.
  EXPECT_EQ(X11Displays().displays().at(0).key, projector.key);
  // A change shows once its event has arrived.
  monitors_.setEdid(monitors_.edid("SAM", "Odyssey G5"));
  EXPECT_TRUE(test::waitUntil([&] { return displays.displays().at(0).name == "SAM Odyssey G5"; }))
      << displays.displays().at(0).name;
  // The key must follow the monitor and not the connector, which is the same for both.
  EXPECT_NE(displays.displays().at(0).key, projector.key);

  // Without a model name the connector names it.
  monitors_.setEdid(monitors_.edid("SAM", ""));
  EXPECT_TRUE(test::waitUntil([&] { return displays.displays().at(0).name == "screen"; }))
      << displays.displays().at(0).name;
}

TEST_F(X11DisplaysTest, MonitorsAddedAndRemovedAreAnnouncedOnce) {
  X11Displays displays({"screen"});
  int changes = 0;
  displays.onChange = [&changes] { ++changes; };
  ASSERT_TRUE(monitors_.add("A", 0, 0, 640, 800, true));
  ASSERT_TRUE(monitors_.add("B", 640, 0, 640, 800, false));
  ASSERT_TRUE(test::waitUntil([&] { return displays.displays().size() == 2; }));
  // The list may show both monitors before the notice has come, so the notice is waited for
  // separately.
  EXPECT_TRUE(test::waitUntil([&] { return changes > 0; }));
  const std::vector<DisplayInfo> list = displays.displays();
  EXPECT_EQ(list[0].frame, (Rect{0, 0, 640, 800}));
  EXPECT_TRUE(list[0].builtIn);
  EXPECT_EQ(list[1].frame, (Rect{640, 0, 640, 800}));
  EXPECT_EQ(list[1].workarea, (Rect{640, 0, 640, 800}));
  EXPECT_EQ(list[1].name, "B");
  EXPECT_EQ(list[1].key, "main");
  EXPECT_FALSE(list[1].builtIn);

  // A burst of RandR events is one notice.
  test::waitUntil([] { return false; }, 300ms);
  // The 300 ms pause lets late notices from the split arrive first; otherwise one of them could be
  // counted as the notice for the removal.
  const int afterSplit = changes;
  ASSERT_TRUE(monitors_.remove("B"));
  EXPECT_TRUE(test::waitUntil([&] { return changes == afterSplit + 1; }));
  test::waitUntil([] { return false; }, 300ms);
  // Checked again after another pause, because a second notice for the same removal would arrive
  // late.
  EXPECT_EQ(changes, afterSplit + 1);
  EXPECT_EQ(displays.displays().size(), 1u);
}

TEST_F(X11DisplaysTest, ADockIsLeftOutOfTheWorkarea) {
  X11Displays displays;
  test::OtherWindow dock("dock", {"--dock-top=40"});
  ASSERT_NE(dock.xid(), 0u);
  EXPECT_TRUE(test::waitUntil([&] { return displays.displays().at(0).workarea.y == 40; }))
      << displays.displays().at(0).workarea.y;
  // The top edge moves down by 40 while the bottom edge stays, so the height must shrink by the
  // same 40.
  EXPECT_EQ(displays.displays().at(0).workarea.maxY(), rootRect().maxY());
}

TEST_F(X11DisplaysTest, OnlyAnotherProgramsWindowCoveringTheDisplayIsFullScreen) {
  X11Displays displays;
  const DisplayInfo screen = displays.displays().at(0);
  test::OtherWindow small("small");
  ASSERT_NE(small.xid(), 0u);
  EXPECT_FALSE(displays.isFullScreen(screen));

  // Ours does not count: the capsule's own windows never hide the inset.
  GtkWidget* own = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_fullscreen(GTK_WINDOW(own));
  gtk_widget_show_all(own);
  // The condition is never true, so this simply runs the main loop for a second and gives the
  // window time to go full screen.
  test::waitUntil([] { return false; }, 1s);
  EXPECT_FALSE(displays.isFullScreen(screen));
  gtk_widget_destroy(own);

  test::OtherWindow slides("slides", {"--fullscreen"});
  ASSERT_NE(slides.xid(), 0u);
  EXPECT_TRUE(test::waitUntil([&] { return displays.isFullScreen(screen); }));
  // A display elsewhere is not covered by it.
  DisplayInfo elsewhere = screen;
  // Shifted by 100, the display reaches 100 points past the right edge of the window, so the
  // window no longer covers all of it.
  elsewhere.frame.x += 100;
  EXPECT_FALSE(displays.isFullScreen(elsewhere));
  slides.close();
  EXPECT_FALSE(displays.isFullScreen(screen));
}

TEST_F(X11DisplaysTest, AWindowSeenBeforeCountsOnceItGoesFullScreen) {
  // One object is used throughout: it has already judged this window as not full screen and must
  // notice when that changes, in both directions.
  X11Displays displays;
  const DisplayInfo screen = displays.displays().at(0);
  test::OtherWindow show("show");
  ASSERT_NE(show.xid(), 0u);
  EXPECT_FALSE(displays.isFullScreen(screen));

  // As a viewer that turns its open window into the presentation.
  g_autoptr(GdkWindow) foreign = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), show.xid());
  ASSERT_NE(foreign, nullptr);
  // Going full screen is a request that takes effect later, hence the waiting after this call and
  // after the one that undoes it.
  gdk_window_fullscreen(foreign);
  EXPECT_TRUE(test::waitUntil([&] { return displays.isFullScreen(screen); }));
  gdk_window_unfullscreen(foreign);
  EXPECT_TRUE(test::waitUntil([&] { return !displays.isFullScreen(screen); }));
}

}  // namespace
}  // namespace tavi
