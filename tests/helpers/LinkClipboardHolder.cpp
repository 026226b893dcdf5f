// Puts a slide button on the clipboard as the control window's "Copy as a slide button" does, says
// "ready" and serves it until its input closes: a stand-in owner for paste tests in other programs.
// Usage: link_clipboard_holder MINUTES LABEL
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <variant>

#include "control/SlideLinksSection.h"
#include "links/GtkClipboardWriter.h"
#include "links/SlideLinkMaker.h"

int main(int argc, char** argv) {
  if (argc != 3 || !gtk_init_check(nullptr, nullptr)) return 2;
  const auto made = tavi::SlideLinkMaker::start(std::atof(argv[1]), argv[2]);
  const auto* link = std::get_if<tavi::SlideLink>(&made);
  if (!link) {
    std::fprintf(stderr, "%s\n", std::get<tavi::SlideLinkMaker::Refusal>(made).reason.c_str());
    return 2;
  }
  tavi::GtkClipboardWriter clipboard;
  clipboard.put(link->url, tavi::SlideLinksSection::buttonHTML(*link));
  std::printf("%s\n", link->url.c_str());
  std::fflush(stdout);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), [](GIOChannel* channel, GIOCondition, gpointer) -> gboolean {
    gchar buffer[64];
    gsize read = 0;
    if (g_io_channel_read_chars(channel, buffer, sizeof buffer, &read, nullptr) != G_IO_STATUS_NORMAL || read == 0) {
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }, nullptr);
  gtk_main();
  g_io_channel_unref(input);
  return 0;
}
