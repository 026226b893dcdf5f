#pragma once

#include <gdk/gdk.h>

#include "capsule/OverlayController.h"
#include "capsule/PointerMotionWatcher.h"

namespace tavi {

// Runs the overlay's checks on the main loop. Hover tracking follows the pointer's motion while
// the capsule shows (at most once a frame, once more when the hover grace ends, and after the
// panel moved or resized under a pointer at rest); nothing polls while the capsule is hidden or
// the pointer rests. The inset check runs every second while the capsule shows, when the
// workspace changes and shortly after another window becomes the active one (a slide show
// starting).
class OverlayTimers {
 public:
  // Hover checks follow motion at most this often, in milliseconds: one frame at 60 Hz.
  static constexpr guint frameMs = 16;

  explicit OverlayTimers(OverlayController& overlay);
  ~OverlayTimers();
  OverlayTimers(const OverlayTimers&) = delete;
  OverlayTimers& operator=(const OverlayTimers&) = delete;

  // This second's inset check, made at a wake the program has anyway (the timer's tick); the
  // check's own timer then waits until after the next tick, so a counting second wakes us once.
  void secondPassed();

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void checkInsetSoon();
  void ownSecond();
  void armSecond(guint ms);
  void shownChanged(bool shown);
  // A hover check within a frame of now.
  void pollSoon();
  void poll();

  OverlayController& overlay_;
  PointerMotionWatcher motion_;
  GdkWindow* root_ = nullptr;  // null unless the display is X11
  unsigned long activeAtom_ = 0;
  unsigned long desktopAtom_ = 0;
  guint pollSoon_ = 0;
  guint graceEnd_ = 0;
  // Without XInput 2, hover tracking asks for the pointer 30 times a second while the capsule shows.
  guint fallbackPoll_ = 0;
  guint insetTimer_ = 0;
  guint activationCheck_ = 0;
  gint64 lastPoll_ = 0;
};

}  // namespace tavi
