/*
 * Offers text, and optionally HTML, on the clipboard without sending it at once. A heap copy of
 * both strings is registered with GTK, which calls back for the data when a program pastes and
 * calls again to free the copy.
 */
#include "links/GtkClipboardWriter.h"

#include <gtk/gtk.h>

#include "outputs/Diag.h"

namespace tavi {

namespace {

// These numbers are registered with the targets and come back to the answer callback to tell which
// form is wanted.
enum Target : guint { text, html };

struct Content {
  std::string plain;
  std::optional<std::string> html;
};

void answer(GtkClipboard*, GtkSelectionData* data, guint target, gpointer owned) {
  const auto* content = static_cast<const Content*>(owned);
  if (target == html && content->html) {
    // The 8 is the number of bits in a unit, so the length counts bytes.
    gtk_selection_data_set(data, gdk_atom_intern_static_string("text/html"), 8,
                           reinterpret_cast<const guchar*>(content->html->data()), gint(content->html->size()));
    return;
  }
  gtk_selection_data_set_text(data, content->plain.c_str(), gint(content->plain.size()));
}

// GTK calls this when the clipboard is taken over or cleared: the content goes with it.
void release(GtkClipboard*, gpointer owned) { delete static_cast<Content*>(owned); }

}  // namespace

void GtkClipboardWriter::put(const std::string& plain, const std::optional<std::string>& markup) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return;
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  if (markup) gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, html);
  gtk_target_list_add_text_targets(list, text);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);
  auto* content = new Content{plain, markup};
  // On success GTK owns the content and frees it through release; on failure it calls neither
  // callback, so the content is deleted here.
  if (!gtk_clipboard_set_with_data(clipboard, targets, guint(count), answer, release, content)) {
    delete content;
    Diag::log("클립보드에 못 넣음");
  } else {
    // A clipboard manager may keep it after the application has quit.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  }
  gtk_target_table_free(targets, count);
}

}  // namespace tavi
