#pragma once

#include <gtk/gtk.h>

namespace tavi {

// Moves `window` so that a frame of `width` by `height` sits in the middle of the work area of the
// monitor under the pointer: the display the teacher is working on (GTK would put a window shown
// again back where it was hidden). Nothing when no monitor is known.
void centreUnderPointer(GtkWindow* window, double width, double height);

// The time stamp to present `window` with. A window manager that prevents focus stealing compares
// time stamps, and the X server's current time is newer than any other program's: presented with
// it, the window gets the keyboard. GDK_CURRENT_TIME before the window is realised or off X11.
guint32 presentationTime(GtkWidget* window);

}  // namespace tavi
