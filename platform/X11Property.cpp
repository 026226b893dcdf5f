/*
 * Fetches one X11 window property as a vector of longs, giving an empty one when the window, the
 * property or the expected format is absent.
 */
#include "platform/X11Property.h"

#include <gdk/gdkx.h>

namespace tavi {

std::vector<unsigned long> windowProperty32(GdkDisplay* display, unsigned long window, const char* name,
                                            unsigned long type) {
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // Windows named by the window manager may be gone by now.
  gdk_x11_display_error_trap_push(display);
  const int status =
      XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), window, gdk_x11_get_xatom_by_name_for_display(display, name),
                         0, 4096, False, type, &actualType, &format, &items, &remaining, &data);
  // The pop stands left of the || so that it runs whatever the status; skipped, the trap would
  // stay pushed.
  const bool failed = gdk_x11_display_error_trap_pop(display) != 0 || status != Success;
  std::vector<unsigned long> values;
  if (!failed && actualType == type && format == 32) {
    // Xlib stores 32-bit items as C longs, eight bytes apiece on 64-bit Linux.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + items);
  }
  if (data) XFree(data);
  return values;
}

}  // namespace tavi
