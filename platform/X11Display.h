#pragma once

#include <gdk/gdk.h>

namespace tavi {

// The default GDK display when it speaks X11; null without a display or under another backend,
// where the X11 services do nothing.
GdkDisplay* defaultX11Display();

// The root window of the display's default screen.
GdkWindow* rootWindow(GdkDisplay* display);

// Asks the window manager, as a pager does, to bring a window to the front (out of the task bar
// too) and activate it. Asked as a pager, window managers skip their focus-stealing prevention;
// a window that accepts no focus comes up without the keyboard. `time` is the X server's time,
// which gdk_x11_get_server_time reads from a window whose property changes the caller receives.
void activateAsPager(GdkDisplay* display, unsigned long window, guint32 time);

}  // namespace tavi
