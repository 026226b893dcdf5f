#include "music/GtkPlayerPanel.h"

#include <gdk/gdkx.h>

#include <cmath>

#include "base/Edition.h"
#include "platform/X11Display.h"

namespace tavi {

GtkPlayerPanel::GtkPlayerPanel(GtkWidget* content, Size contentSize)
    // GTK owns top-level windows; ours is an extra reference, and the window is destroyed by hand.
    : window_(GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      content_(GObjectPtr<GtkWidget>::ref(content)),
      contentSize_(contentSize) {
  GtkWindow* window = this->window();
  gtk_window_set_title(window, loc("실습 플리", "Playlist").c_str());
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_deletable(window, FALSE);
  // The presentation program keeps the keyboard, also when the panel appears or is clicked.
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_window_set_gravity(window, GDK_GRAVITY_SOUTH_EAST);
  gtk_window_stick(window);
  const int width = static_cast<int>(contentSize.width), height = static_cast<int>(contentSize.height);
  gtk_widget_set_size_request(content, width, height);
  gtk_container_add(GTK_CONTAINER(window), content);
  // The page loads long before the panel is first shown. Sized now, it lays out in the viewport it
  // will have on screen: YouTube's player refuses to play in one smaller than 200 × 200.
  gtk_widget_show(content);
  GtkRequisition natural;
  gtk_widget_get_preferred_size(content, nullptr, &natural);
  GtkAllocation area{0, 0, width, height};
  gtk_widget_size_allocate(content, &area);

  connections_.push_back(
      connectSignal(window_.get(), "delete-event", [](GtkWidget*, GdkEvent*) -> gboolean { return TRUE; }));
  connections_.push_back(
      connectSignal(window_.get(), "window-state-event", [this](GtkWidget*, GdkEventWindowState* event) -> gboolean {
        minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        return FALSE;
      }));
}

GtkPlayerPanel::~GtkPlayerPanel() {
  connections_.clear();
  gtk_widget_destroy(window_.get());
}

void GtkPlayerPanel::orderFront() {
  if (!gtk_widget_get_visible(window_.get())) gtk_widget_show_all(window_.get());
  bringUp();
}

// The window manager's answer comes later; until then the panel is what was asked for.
void GtkPlayerPanel::minimize() {
  minimized_ = true;
  gtk_window_iconify(window());
}

void GtkPlayerPanel::restore() {
  minimized_ = false;
  bringUp();
}

void GtkPlayerPanel::bringUp() {
  GdkWindow* gdkWindow = gtk_widget_get_window(window_.get());
  if (gdkWindow && GDK_IS_X11_WINDOW(gdkWindow))
    // A plain deiconify or raise is not enough: window managers keep a window shown without the
    // keyboard below the one that has it, and mutter brings a minimized window back only when it
    // is activated.
    activateAsPager(gdk_window_get_display(gdkWindow), GDK_WINDOW_XID(gdkWindow), gdk_x11_get_server_time(gdkWindow));
  else
    gtk_window_deiconify(window());
}

bool GtkPlayerPanel::isVisible() const { return gtk_widget_get_visible(window_.get()) && !minimized_; }

bool GtkPlayerPanel::isMinimized() const { return minimized_; }

Size GtkPlayerPanel::decoration() const {
  GdkWindow* gdkWindow = gtk_widget_get_window(window_.get());
  if (gdkWindow && gdk_window_is_viewable(gdkWindow)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdkWindow, &frame);
    decoration_ = {double(frame.width - gdk_window_get_width(gdkWindow)),
                   double(frame.height - gdk_window_get_height(gdkWindow))};
  }
  return decoration_;
}

Size GtkPlayerPanel::frameSize(Size content) const {
  const Size extra = decoration();
  return {content.width + extra.width, content.height + extra.height};
}

void GtkPlayerPanel::setFrame(Rect frame) {
  // With south-east gravity the window manager puts the frame's lower right corner where the
  // content's would be. The window is as large as its content (GTK only knows once it is shown).
  gtk_window_move(window(), static_cast<int>(std::lround(frame.maxX() - contentSize_.width)),
                  static_cast<int>(std::lround(frame.maxY() - contentSize_.height)));
}

}  // namespace tavi
