#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <optional>

namespace tavi {

// Follows the window manager's active window (_NET_ACTIVE_WINDOW on the X11 root window) and
// remembers the last one that belongs to another process: the presentation program to give the
// focus back to. Under another display backend nothing is known and nothing is activated.
class ActiveWindowWatcher final {
 public:
  ActiveWindowWatcher();
  ~ActiveWindowWatcher();
  ActiveWindowWatcher(const ActiveWindowWatcher&) = delete;
  ActiveWindowWatcher& operator=(const ActiveWindowWatcher&) = delete;

  // One of this process's windows is the active one. Read at the call, so a focus change whose
  // notice is still queued already counts.
  bool ownWindowActive() const;
  // Activates the window of another program that was active last; nothing when there is none
  // or it has gone.
  void activateLastOther();

  // One of this process's windows became the active one (it was another's, or none, before).
  std::function<void()> onOwnActivated;

  // The X window id of the other process's window that was active last.
  std::optional<unsigned long> lastOtherWindow() const { return lastOther_; }

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void update();
  std::optional<unsigned long> activeWindow() const;
  bool isOurs(unsigned long window) const;
  bool exists(unsigned long window) const;
  // The first 32-bit item of a window's property; absent when it or the window is missing.
  std::optional<unsigned long> property(unsigned long window, const char* name, unsigned long type) const;

  GdkDisplay* display_ = nullptr;  // null unless the display is X11
  GdkWindow* root_ = nullptr;
  unsigned long activeAtom_ = 0;
  std::optional<unsigned long> lastOther_;
  bool ownActive_ = false;
};

}  // namespace tavi
