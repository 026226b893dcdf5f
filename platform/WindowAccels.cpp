/*
 * Registers two actions on the application and binds a key to each, so GTK turns Ctrl+Q and Ctrl+W
 * into calls of the handlers here.
 */
#include "platform/WindowAccels.h"

namespace tavi {

void installWindowAccels(GtkApplication* application) {
  static const GActionEntry actions[] = {
      {"quit", [](GSimpleAction*, GVariant*, gpointer app) { g_application_quit(G_APPLICATION(app)); },
       nullptr, nullptr, nullptr, {}},
      {"close-window",
       [](GSimpleAction*, GVariant*, gpointer app) {
         // With no active window the key does nothing. gtk_window_close only asks, so the window's
         // own delete-event handler may still refuse.
         if (GtkWindow* w = gtk_application_get_active_window(GTK_APPLICATION(app))) gtk_window_close(w);
       },
       nullptr, nullptr, nullptr, {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(application), actions, G_N_ELEMENTS(actions), application);
  const char* quit[] = {"<Control>q", nullptr};
  const char* close[] = {"<Control>w", nullptr};
  gtk_application_set_accels_for_action(application, "app.quit", quit);
  gtk_application_set_accels_for_action(application, "app.close-window", close);
}

}  // namespace tavi
