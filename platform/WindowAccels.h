#pragma once

#include <gtk/gtk.h>

namespace tavi {

// The application's Ctrl+W (close the focused window) and Ctrl+Q (quit). They reach every window
// added to the application, so each of our ordinary windows joins it.
void installWindowAccels(GtkApplication* application);

}  // namespace tavi
