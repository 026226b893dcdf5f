/*
 * Finds GDK's X11 display and root window, and drops to raw Xlib to send the window manager an
 * activation request.
 */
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

void activateAsPager(GdkDisplay* display, unsigned long window, guint32 time) {
  constexpr long sourcePager = 2;
  GdkWindow* root = rootWindow(display);
  // Zeroed, so the field for the requestor's own active window, l[2], says there is none.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = sourcePager;
  event.xclient.data.l[1] = time;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  // Goes to the root window, where the window manager listens through these masks; the target is
  // named only inside the message.
  XSendEvent(xdisplay, GDK_WINDOW_XID(root), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(xdisplay);
}

}  // namespace tavi
