#include "shortcuts/X11HotKeyService.h"

#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>

#include "platform/X11Display.h"

namespace tavi {
namespace {

constexpr unsigned kModifierBits = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask |
                                   Mod5Mask;

// Num Lock sits on a different modifier depending on the keymap (Mod2 on most).
unsigned numLockBit(Display* xdisplay) {
  const KeyCode numLock = XKeysymToKeycode(xdisplay, XK_Num_Lock);
  if (numLock == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(xdisplay);
  unsigned bit = 0;
  for (int modifier = 0; modifier < 8 && bit == 0; ++modifier) {
    const KeyCode* keys = map->modifiermap + modifier * map->max_keypermod;
    if (std::find(keys, keys + map->max_keypermod, numLock) != keys + map->max_keypermod) bit = 1u << modifier;
  }
  XFreeModifiermap(map);
  return bit;
}

}  // namespace

X11HotKeyService::X11HotKeyService() : display_(defaultX11Display()) {
  if (!display_) return;
  root_ = rootWindow(display_);
  lockBits_ = LockMask | numLockBit(GDK_DISPLAY_XDISPLAY(display_));
  gdk_window_add_filter(root_, &X11HotKeyService::filter, this);
}

X11HotKeyService::~X11HotKeyService() {
  if (!display_) return;
  gdk_window_remove_filter(root_, &X11HotKeyService::filter, this);
  for (const Grab& g : grabs_) ungrab(g);
}

bool X11HotKeyService::registerHotKey(int code, bool shift, int id) {
  if (!display_) return false;
  const Grab g{id, code, ControlMask | Mod1Mask | (shift ? ShiftMask : 0u)};
  if (!grab(g)) {
    // A combination held only in some lock states would swallow those presses for nothing.
    ungrab(g);
    return false;
  }
  grabs_.push_back(g);
  return true;
}

void X11HotKeyService::unregisterHotKey(int id) {
  auto held = std::partition(grabs_.begin(), grabs_.end(), [id](const Grab& g) { return g.id != id; });
  std::for_each(held, grabs_.end(), [this](const Grab& g) { ungrab(g); });
  grabs_.erase(held, grabs_.end());
}

GdkFilterReturn X11HotKeyService::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  const auto* event = static_cast<const XEvent*>(xevent);
  if (event->type != KeyPress) return GDK_FILTER_CONTINUE;
  const auto* service = static_cast<const X11HotKeyService*>(self);
  const std::optional<int> id = service->grabbedId(event->xkey.keycode, event->xkey.state);
  if (!id) return GDK_FILTER_CONTINUE;
  if (service->onPress) service->onPress(*id);
  return GDK_FILTER_REMOVE;
}

std::optional<int> X11HotKeyService::grabbedId(unsigned code, unsigned state) const {
  // Pointer buttons held and lock states are part of the event's state, not of the combination.
  const unsigned modifiers = state & kModifierBits & ~lockBits_;
  for (const Grab& g : grabs_)
    if (static_cast<unsigned>(g.code) == code && g.modifiers == modifiers) return g.id;
  return std::nullopt;
}

bool X11HotKeyService::grab(const Grab& g) const {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display_);
  // Another client holding the combination answers BadAccess, which would otherwise end the process.
  gdk_x11_display_error_trap_push(display_);
  for (unsigned locks : lockVariants())
    XGrabKey(xdisplay, g.code, g.modifiers | locks, GDK_WINDOW_XID(root_), False, GrabModeAsync, GrabModeAsync);
  return gdk_x11_display_error_trap_pop(display_) == 0;
}

void X11HotKeyService::ungrab(const Grab& g) const {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display_);
  gdk_x11_display_error_trap_push(display_);
  for (unsigned locks : lockVariants()) XUngrabKey(xdisplay, g.code, g.modifiers | locks, GDK_WINDOW_XID(root_));
  // Released at the server on return, so another program can take the combination at once.
  XSync(xdisplay, False);
  gdk_x11_display_error_trap_pop_ignored(display_);
}

std::vector<unsigned> X11HotKeyService::lockVariants() const {
  // Every subset of the lock bits, the empty one included.
  std::vector<unsigned> variants;
  unsigned subset = lockBits_;
  do {
    variants.push_back(subset);
    subset = (subset - 1) & lockBits_;
  } while (subset != lockBits_);
  return variants;
}

}  // namespace tavi
