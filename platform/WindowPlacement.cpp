/*
 * Places a window by where the pointer is and picks the time stamp to present it with, asking GDK
 * and, on X11, the X server.
 */
#include "platform/WindowPlacement.h"

#include <gdk/gdkx.h>

namespace tavi {

void centreUnderPointer(GtkWindow* window, double width, double height) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // A work area at x 1920, 1920 wide, puts a 400 wide window at 1920 + 760 = 2680.
  gtk_window_move(window, area.x + int((area.width - width) / 2), area.y + int((area.height - height) / 2));
}

guint32 presentationTime(GtkWidget* window) {
  GdkWindow* shown = gtk_widget_get_window(window);
  // The type check is false for null too, which covers a window not yet realised.
  return GDK_IS_X11_WINDOW(shown) ? gdk_x11_get_server_time(shown) : GDK_CURRENT_TIME;
}

}  // namespace tavi
