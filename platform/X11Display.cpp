#include "platform/X11Display.h"

#include <gdk/gdkx.h>

namespace tavi {

GdkDisplay* defaultX11Display() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display) ? display : nullptr;
}

GdkWindow* rootWindow(GdkDisplay* display) {
  return gdk_screen_get_root_window(gdk_display_get_default_screen(display));
}

}  // namespace tavi
