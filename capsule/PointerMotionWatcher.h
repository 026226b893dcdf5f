#pragma once

#include <glib.h>

#include <functional>

typedef struct _XDisplay Display;

namespace tavi {

// Tells when the pointer moves anywhere on the desktop, from XInput 2 raw motion and raw touches
// on the root window, over a connection of its own (GDK's XInput selections stay as they are).
// Nothing wakes the program while it does not watch or the pointer rests. A pointer warped by a
// program makes no raw motion.
class PointerMotionWatcher {
 public:
  PointerMotionWatcher();
  ~PointerMotionWatcher();
  PointerMotionWatcher(const PointerMotionWatcher&) = delete;
  PointerMotionWatcher& operator=(const PointerMotionWatcher&) = delete;

  // False without an X server or XInput 2: the caller falls back to asking.
  bool available() const { return xdisplay_ != nullptr; }
  void setWatching(bool on);
  bool watching() const { return watching_; }

  // Once per batch of motion events.
  std::function<void()> onMotion;

 private:
  static gboolean readable(gint fd, GIOCondition condition, gpointer self);

  Display* xdisplay_ = nullptr;
  int opcode_ = 0;
  bool touches_ = false;
  guint source_ = 0;
  bool watching_ = false;
};

}  // namespace tavi
