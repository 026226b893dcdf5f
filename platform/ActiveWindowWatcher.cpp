/*
 * Keeps track of which window is active by reading a property of the X root window, once at the
 * start and again whenever an event filter sees that property change. Each reading updates the
 * last window of another program and whether one of ours is active, and the callback fires on the
 * step from not ours to ours. Without an X11 display the other members stay unset and the public
 * methods do nothing.
 */
#include "platform/ActiveWindowWatcher.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <vector>

#include "platform/X11Display.h"
#include "platform/X11Property.h"

namespace tavi {
ActiveWindowWatcher::ActiveWindowWatcher() : display_(defaultX11Display()) {
  if (!display_) return;
  root_ = rootWindow(display_);
  activeAtom_ = gdk_x11_get_xatom_by_name_for_display(display_, "_NET_ACTIVE_WINDOW");
  // Added to what others select on the root window, not replacing it.
  gdk_window_set_events(root_, GdkEventMask(gdk_window_get_events(root_) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root_, &ActiveWindowWatcher::filter, this);
  // Read after the events are selected, so a later change is still reported. No callback can be
  // set yet, so this only records the starting state.
  update();
}

ActiveWindowWatcher::~ActiveWindowWatcher() {
  // The filter holds a bare `this`, so it must be gone before the object is.
  if (display_) gdk_window_remove_filter(root_, &ActiveWindowWatcher::filter, this);
}

bool ActiveWindowWatcher::ownWindowActive() const {
  if (!display_) return false;
  const std::optional<unsigned long> active = activeWindow();
  return active && isOurs(*active);
}

void ActiveWindowWatcher::activateLastOther() {
  if (!lastOther_) return;
  // The remembered id may belong to a window closed since; it is then forgotten.
  if (!exists(*lastOther_)) {
    lastOther_.reset();
    return;
  }
  // Reading the server's time waits for a PropertyNotify on the root, which this watch selects.
  activateAsPager(display_, *lastOther_, gdk_x11_get_server_time(root_));
}

GdkFilterReturn ActiveWindowWatcher::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  const auto* event = static_cast<const XEvent*>(xevent);
  auto* watcher = static_cast<ActiveWindowWatcher*>(self);
  if (event->type == PropertyNotify && event->xproperty.atom == watcher->activeAtom_) watcher->update();
  // GDK and other filters still need the event, so it is passed on.
  return GDK_FILTER_CONTINUE;
}

void ActiveWindowWatcher::update() {
  const std::optional<unsigned long> active = activeWindow();
  const bool ours = active && isOurs(*active);
  // Neither our own window nor an empty focus replaces the remembered one.
  if (active && !ours) lastOther_ = active;
  // Moving between two of our windows does not count, but ours, then none, then ours fires again.
  // The new state is stored before the callback runs, so a nested update does not fire twice.
  const bool becameOurs = ours && !ownActive_;
  ownActive_ = ours;
  if (becameOurs && onOwnActivated) onOwnActivated();
}

std::optional<unsigned long> ActiveWindowWatcher::activeWindow() const {
  std::optional<unsigned long> window = property(GDK_WINDOW_XID(root_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  // None: the desktop or nothing has the focus.
  return window == None ? std::nullopt : window;
}

bool ActiveWindowWatcher::isOurs(unsigned long window) const {
  // A window that does not name its process is taken for another program's.
  return property(window, "_NET_WM_PID", XA_CARDINAL) == static_cast<unsigned long>(getpid());
}

bool ActiveWindowWatcher::exists(unsigned long window) const {
  XWindowAttributes attributes;
  // Asking about a window that is gone raises an X error, which GDK would treat as fatal outside
  // the trap.
  gdk_x11_display_error_trap_push(display_);
  const Status status = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display_), window, &attributes);
  return gdk_x11_display_error_trap_pop(display_) == 0 && status != 0;
}

std::optional<unsigned long> ActiveWindowWatcher::property(unsigned long window, const char* name,
                                                           unsigned long type) const {
  const std::vector<unsigned long> values = windowProperty32(display_, window, name, type);
  if (values.empty()) return std::nullopt;
  return values.front();
}

}  // namespace tavi
