/*
 * Appends a folder to the default icon theme's search path unless the same text is already there;
 * a trailing slash makes it different.
 */
#include "platform/IconFolder.h"

#include <gtk/gtk.h>

namespace tavi {

void addIconFolder(const std::string& folder) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (!theme) return;
  g_auto(GStrv) folders = nullptr;
  gtk_icon_theme_get_search_path(theme, &folders, nullptr);
  for (char** known = folders; known && *known; ++known)
    if (folder == *known) return;
  gtk_icon_theme_append_search_path(theme, folder.c_str());
}

}  // namespace tavi
