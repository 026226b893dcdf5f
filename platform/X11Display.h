#pragma once

#include <gdk/gdk.h>

namespace tavi {

// The default GDK display when it speaks X11; null without a display or under another backend,
// where the X11 services do nothing.
GdkDisplay* defaultX11Display();

// The root window of the display's default screen.
GdkWindow* rootWindow(GdkDisplay* display);

}  // namespace tavi
