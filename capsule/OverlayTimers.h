#pragma once

#include <gdk/gdk.h>

#include "capsule/OverlayController.h"

namespace tavi {

// Runs the overlay's repeating checks on the main loop: hover polling 30 times a second, and the
// inset check every second, when the workspace changes and shortly after another window
// becomes the active one (a slide show starting).
class OverlayTimers {
 public:
  explicit OverlayTimers(OverlayController& overlay);
  ~OverlayTimers();
  OverlayTimers(const OverlayTimers&) = delete;
  OverlayTimers& operator=(const OverlayTimers&) = delete;

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void checkInsetSoon();

  OverlayController& overlay_;
  GdkWindow* root_ = nullptr;  // null unless the display is X11
  unsigned long activeAtom_ = 0;
  unsigned long desktopAtom_ = 0;
  guint pollTimer_ = 0;
  guint insetTimer_ = 0;
  guint activationCheck_ = 0;
};

}  // namespace tavi
