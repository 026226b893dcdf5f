// Another program's window for the platform tests: maps a normal top-level window titled by the
// first argument and prints its X window id once it is mapped. Options after the title:
//   --fullscreen   asks the window manager for full screen, as a slide show does
//   --log-clicks   adds " clicked X,Y" (desktop coordinates) to the title on every button press
//   --dock-top=N   a dock N pixels high along the top of the screen, reserving that strip
//   --dock-width=W (before --dock-top) the dock covers only the first W pixels from the left
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string title;
long dockWidth = 0;

// Reserves the top strip as panels do (_NET_WM_STRUT_PARTIAL: left, right, top, bottom, then
// the start and end of each).
void reserveTop(GtkWidget* window, long height, long width) {
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
  gdk_property_change(gdkWindow, gdk_atom_intern_static_string("_NET_WM_STRUT_PARTIAL"),
                      gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                      reinterpret_cast<const guchar*>(strut), 12);
}

gboolean logClick(GtkWidget* widget, GdkEventButton* event, gpointer) {
  const std::string clicked =
      title + " clicked " + std::to_string(int(event->x_root)) + "," + std::to_string(int(event->y_root));
  gtk_window_set_title(GTK_WINDOW(widget), clicked.c_str());
  return TRUE;
}

void makeDock(GtkWidget* window, long height) {
  const long width = dockWidth > 0 ? dockWidth : gdk_window_get_width(gdk_get_default_root_window());
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DOCK);
  gtk_window_set_default_size(GTK_WINDOW(window), int(width), int(height));
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_widget_realize(window);
  reserveTop(window, height, width);
}

}  // namespace

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  title = argc > 1 ? argv[1] : "test window";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 320, 200);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fullscreen") == 0) {
      gtk_window_fullscreen(GTK_WINDOW(window));
    } else if (std::strcmp(argv[i], "--log-clicks") == 0) {
      gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
      g_signal_connect(window, "button-press-event", G_CALLBACK(logClick), nullptr);
    } else if (std::strncmp(argv[i], "--dock-width=", 13) == 0) {
      dockWidth = std::atol(argv[i] + 13);
    } else if (std::strncmp(argv[i], "--dock-top=", 11) == 0) {
      makeDock(window, std::atol(argv[i] + 11));
    }
  }
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer) -> gboolean {
                     std::printf("%lu\n", gdk_x11_window_get_xid(gtk_widget_get_window(widget)));
                     std::fflush(stdout);
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
}
