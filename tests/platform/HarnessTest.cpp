// Before the X11 headers, whose None and Bool macros break GoogleTest's declarations.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstring>
#include <string>

#include "platform/GObjectPtr.h"
#include "tests/support/GtkTest.h"

namespace tavi {
namespace {

// The platform tests rely on the headless desktop of scripts/harness.sh: these checks say at once
// when a piece of it is missing, instead of letting later tests fail in odd ways.
std::string harnessDir() {
  const char* dir = g_getenv("HARNESS_DIR");
  return dir ? dir : "";
}

// Runs a command line and returns what it printed; fails the test if it did not exit cleanly.
std::string output(const char* commandLine) {
  g_autofree char* out = nullptr;
  g_autoptr(GError) error = nullptr;
  int status = 0;
  bool ran = g_spawn_command_line_sync(commandLine, &out, nullptr, &status, &error);
  EXPECT_TRUE(ran && g_spawn_check_wait_status(status, nullptr)) << commandLine << ": "
                                                                   << (error ? error->message : "failed");
  return out ? out : "";
}

class HarnessDisplayTest : public test::GtkTest {};

TEST_F(HarnessDisplayTest, DisplayHasACompositingWindowManager) {
  GdkDisplay* display = gdk_display_get_default();
  ASSERT_NE(display, nullptr);
  EXPECT_STREQ(gdk_display_get_name(display), g_getenv("DISPLAY"));
  const char* wm = g_getenv("HARNESS_WM");
  if (wm && std::strcmp(wm, "none") == 0) GTEST_SKIP() << "the harness runs without a window manager";
  GdkScreen* screen = gdk_display_get_default_screen(display);
  EXPECT_STRNE(gdk_x11_screen_get_window_manager_name(GDK_X11_SCREEN(screen)), "unknown");
  // Transparent windows show black without a compositor.
  EXPECT_TRUE(gdk_screen_is_composited(screen));
}

TEST(HarnessTest, SessionBusIsTheHarnessesOwnAndAnswers) {
  ASSERT_NE(harnessDir(), "") << "HARNESS_DIR is not set: run the tests under scripts/harness.sh";
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(address, nullptr);
  EXPECT_NE(std::string(address).find(harnessDir()), std::string::npos) << address;

  g_autoptr(GError) error = nullptr;
  auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  ASSERT_TRUE(bus) << error->message;
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr,
      G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  ASSERT_NE(reply, nullptr) << error->message;
  g_autofree const char** names = nullptr;
  g_variant_get(reply, "(^a&s)", &names);
  ASSERT_NE(names, nullptr);
  EXPECT_TRUE(g_strv_contains(names, g_dbus_connection_get_unique_name(bus.get())));
}

TEST(HarnessTest, DefaultSinkIsTheNullSinkKeptAwake) {
  ASSERT_NE(harnessDir(), "") << "HARNESS_DIR is not set: run the tests under scripts/harness.sh";
  EXPECT_EQ(output("pactl get-default-sink"), "testsink\n");
  EXPECT_EQ(output("pactl get-default-source"), "testsink.monitor\n");
  // Without the silent keep-alive stream every new stream stalls for about a second.
  EXPECT_NE(output("pactl list short sink-inputs"), "");
}

}  // namespace
}  // namespace tavi
