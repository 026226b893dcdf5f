/*
 * Opens a second X connection to GDK's display and hooks its socket into the GLib main loop, so
 * input events arrive as onMotion calls. A failed step in the constructor leaves xdisplay_ null,
 * which turns setWatching into a no-op. setWatching chooses what the server sends; readable drains
 * it.
 */
#include "capsule/PointerMotionWatcher.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>

#include "platform/X11Display.h"

namespace tavi {

PointerMotionWatcher::PointerMotionWatcher() {
  GdkDisplay* display = defaultX11Display();
  if (!display) return;
  Display* xdisplay = XOpenDisplay(DisplayString(GDK_DISPLAY_XDISPLAY(display)));
  if (!xdisplay) return;
  // 2.2 for touch screens, whose touches move the pointer without raw motion; 2.0 will do.
  int event = 0, error = 0, major = 2, minor = 2;
  if (!XQueryExtension(xdisplay, "XInputExtension", &opcode_, &event, &error) ||
      XIQueryVersion(xdisplay, &major, &minor) != Success) {
    XCloseDisplay(xdisplay);
    return;
  }
  // XIQueryVersion has replaced major and minor with what the server supports; a 2.0 server gets
  // no touch selection, as raw touches came with 2.2.
  touches_ = major > 2 || minor >= 2;
  xdisplay_ = xdisplay;
  source_ = g_unix_fd_add(ConnectionNumber(xdisplay_), G_IO_IN, &PointerMotionWatcher::readable, this);
}

PointerMotionWatcher::~PointerMotionWatcher() {
  // The source goes first because its callback reads from the connection closed next.
  if (source_) g_source_remove(source_);
  if (xdisplay_) XCloseDisplay(xdisplay_);
}

void PointerMotionWatcher::setWatching(bool on) {
  if (!xdisplay_ || on == watching_) return;
  watching_ = on;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  if (on) {
    XISetMask(bits, XI_RawMotion);
    if (touches_)
      for (int type : {XI_RawTouchBegin, XI_RawTouchUpdate, XI_RawTouchEnd}) XISetMask(bits, type);
  }
  // When stopping, the mask is still all zero, which deselects everything.
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(xdisplay_, DefaultRootWindow(xdisplay_), &mask, 1);
  // Without the flush the request could stay in Xlib's output buffer.
  XFlush(xdisplay_);
}

gboolean PointerMotionWatcher::readable(gint, GIOCondition, gpointer self) {
  auto* watcher = static_cast<PointerMotionWatcher*>(self);
  bool moved = false;
  // Empties Xlib's queue, since events already read into it no longer make the socket readable.
  while (XPending(watcher->xdisplay_)) {
    XEvent event;
    XNextEvent(watcher->xdisplay_, &event);
    // Only raw motion and touches are selected; events still queued from before a stop are dropped.
    if (event.xcookie.type == GenericEvent && event.xcookie.extension == watcher->opcode_) moved = true;
  }
  if (moved && watcher->watching_ && watcher->onMotion) watcher->onMotion();
  return G_SOURCE_CONTINUE;
}

}  // namespace tavi
