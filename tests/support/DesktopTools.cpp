/*
 * Drives and inspects the X desktop for tests, partly through the xprop and xdotool programs and
 * partly through GDK's own X connection. activate sends a request, then polls activeWindow through
 * waitUntil, which runs the main loop between checks; each check blocks until its tool has ended.
 */
#include "tests/support/DesktopTools.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <glib.h>

#include "tests/support/MainLoop.h"

namespace tavi::test {

std::optional<std::string> runTool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  g_autofree char* out = nullptr;
  int status = 0;
  const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL);
  const bool ran = g_spawn_sync(nullptr, args.data(), nullptr, flags, nullptr, nullptr, &out, nullptr, &status, nullptr);
  if (!ran || !g_spawn_check_wait_status(status, nullptr)) return std::nullopt;
  return std::string(out ? out : "");
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // The callback does nothing but wake the loop every 20 ms: an iteration blocks until some source
  // is ready, and done() is asked again only after it.
  const guint poll = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const bool reached = runMainLoopUntil(done, timeout);
  g_source_remove(poll);
  return reached;
}

unsigned long activeWindow() {
  // Prints "_NET_ACTIVE_WINDOW(WINDOW): window id # 0x1a00003".
  const std::optional<std::string> out = runTool({"xprop", "-root", "_NET_ACTIVE_WINDOW"});
  const std::size_t hash = out ? out->find('#') : std::string::npos;
  // In the example, stoul skips the space after '#' and accepts the 0x prefix in base 16.
  return hash == std::string::npos ? 0 : std::stoul(out->substr(hash + 1), nullptr, 16);
}

bool activate(unsigned long window) {
  // A window that is still being mapped ignores the request, so it is repeated.
  for (int attempt = 0; attempt < 10; ++attempt) {
    runTool({"xdotool", "windowactivate", std::to_string(window)});
    if (waitUntil([window] { return activeWindow() == window; }, std::chrono::milliseconds(500))) return true;
  }
  return false;
}

bool movePointer(int x, int y) {
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) return false;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  if (!XTestFakeMotionEvent(xdisplay, -1, x, y, CurrentTime)) return false;
  // The motion request may still sit in Xlib's buffer; XSync sends it and waits until the server
  // has processed it.
  XSync(xdisplay, False);
  return true;
}

}  // namespace tavi::test
