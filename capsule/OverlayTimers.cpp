#include "capsule/OverlayTimers.h"

#include <gdk/gdkx.h>

#include "platform/X11Display.h"

namespace tavi {
namespace {

constexpr guint kPollMs = 1000 / 30;
constexpr guint kInsetMs = 1000;
// A program that just came to the front may still be entering full screen.
constexpr guint kAfterActivationMs = 300;

}  // namespace

OverlayTimers::OverlayTimers(OverlayController& overlay) : overlay_(overlay) {
  pollTimer_ = g_timeout_add(kPollMs, [](gpointer self) -> gboolean {
    static_cast<OverlayTimers*>(self)->overlay_.poll(static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC);
    return G_SOURCE_CONTINUE;
  }, this);
  insetTimer_ = g_timeout_add(kInsetMs, [](gpointer self) -> gboolean {
    static_cast<OverlayTimers*>(self)->overlay_.updateInset();
    return G_SOURCE_CONTINUE;
  }, this);
  GdkDisplay* display = defaultX11Display();
  if (!display) return;
  root_ = rootWindow(display);
  activeAtom_ = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
  desktopAtom_ = gdk_x11_get_xatom_by_name_for_display(display, "_NET_CURRENT_DESKTOP");
  // Added to what others select on the root window, not replacing it.
  gdk_window_set_events(root_, GdkEventMask(gdk_window_get_events(root_) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root_, &OverlayTimers::filter, this);
}

OverlayTimers::~OverlayTimers() {
  if (root_) gdk_window_remove_filter(root_, &OverlayTimers::filter, this);
  for (guint source : {pollTimer_, insetTimer_, activationCheck_})
    if (source) g_source_remove(source);
}

GdkFilterReturn OverlayTimers::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  const auto* event = static_cast<const XEvent*>(xevent);
  auto* timers = static_cast<OverlayTimers*>(self);
  if (event->type != PropertyNotify) return GDK_FILTER_CONTINUE;
  if (event->xproperty.atom == timers->desktopAtom_) timers->overlay_.updateInset();
  if (event->xproperty.atom == timers->activeAtom_) timers->checkInsetSoon();
  return GDK_FILTER_CONTINUE;
}

void OverlayTimers::checkInsetSoon() {
  if (activationCheck_) g_source_remove(activationCheck_);
  activationCheck_ = g_timeout_add(kAfterActivationMs, [](gpointer self) -> gboolean {
    auto* timers = static_cast<OverlayTimers*>(self);
    timers->activationCheck_ = 0;
    timers->overlay_.updateInset();
    return G_SOURCE_REMOVE;
  }, this);
}

}  // namespace tavi
