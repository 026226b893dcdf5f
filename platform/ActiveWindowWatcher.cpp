#include "platform/ActiveWindowWatcher.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include "platform/X11Display.h"

namespace tavi {
ActiveWindowWatcher::ActiveWindowWatcher() : display_(defaultX11Display()) {
  if (!display_) return;
  root_ = rootWindow(display_);
  activeAtom_ = gdk_x11_get_xatom_by_name_for_display(display_, "_NET_ACTIVE_WINDOW");
  pidAtom_ = gdk_x11_get_xatom_by_name_for_display(display_, "_NET_WM_PID");
  // Added to what others select on the root window, not replacing it.
  gdk_window_set_events(root_, GdkEventMask(gdk_window_get_events(root_) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root_, &ActiveWindowWatcher::filter, this);
  update();
}

ActiveWindowWatcher::~ActiveWindowWatcher() {
  if (display_) gdk_window_remove_filter(root_, &ActiveWindowWatcher::filter, this);
}

bool ActiveWindowWatcher::ownWindowActive() const {
  if (!display_) return false;
  const std::optional<unsigned long> active = activeWindow();
  return active && isOurs(*active);
}

void ActiveWindowWatcher::activateLastOther() {
  if (!lastOther_) return;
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
  return GDK_FILTER_CONTINUE;
}

void ActiveWindowWatcher::update() {
  const std::optional<unsigned long> active = activeWindow();
  const bool ours = active && isOurs(*active);
  if (active && !ours) lastOther_ = active;
  const bool becameOurs = ours && !ownActive_;
  ownActive_ = ours;
  if (becameOurs && onOwnActivated) onOwnActivated();
}

std::optional<unsigned long> ActiveWindowWatcher::activeWindow() const {
  std::optional<unsigned long> window = property(GDK_WINDOW_XID(root_), activeAtom_, XA_WINDOW);
  // None: the desktop or nothing has the focus.
  return window == None ? std::nullopt : window;
}

bool ActiveWindowWatcher::isOurs(unsigned long window) const {
  // A window that does not name its process is taken for another program's.
  return property(window, pidAtom_, XA_CARDINAL) == static_cast<unsigned long>(getpid());
}

bool ActiveWindowWatcher::exists(unsigned long window) const {
  XWindowAttributes attributes;
  gdk_x11_display_error_trap_push(display_);
  const Status status = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display_), window, &attributes);
  return gdk_x11_display_error_trap_pop(display_) == 0 && status != 0;
}

std::optional<unsigned long> ActiveWindowWatcher::property(unsigned long window, unsigned long name,
                                                           unsigned long type) const {
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The window may have gone since the window manager named it.
  gdk_x11_display_error_trap_push(display_);
  const int status = XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display_), window, name, 0, 1, False, type, &actualType,
                                        &format, &items, &remaining, &data);
  const bool failed = gdk_x11_display_error_trap_pop(display_) != 0 || status != Success;
  std::optional<unsigned long> value;
  // Xlib hands 32-bit items over as longs.
  if (!failed && actualType == type && format == 32 && items == 1) value = reinterpret_cast<unsigned long*>(data)[0];
  if (data) XFree(data);
  return value;
}

}  // namespace tavi
