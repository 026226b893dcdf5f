/*
 * Runs each press through a small state machine: press fixes the mode, move reports in that mode,
 * and release returns it to idle. Moves and releases without a press before them find the idle
 * mode and do nothing. Drag offsets are taken in screen points, because the window may itself move
 * with the drag.
 */
#include "capsule/DragGesture.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavi {

void DragGesture::press(Point window, Point screen) {
  if (slideZone && slideZone(window)) {
    mode_ = Mode::slide;
    slide(window, DragPhase::began);
    return;
  }
  mode_ = Mode::drag;
  startMouse_ = screen;
  moved_ = 0;
  drag(0, 0, DragPhase::began);
}

void DragGesture::move(Point window, Point screen) {
  if (mode_ == Mode::slide) {
    slide(window, DragPhase::moved);
  } else if (mode_ == Mode::drag) {
    const Point d = track(screen);
    drag(d.x, d.y, DragPhase::moved);
  }
}

void DragGesture::release(Point window, Point screen) {
  // Idle before the callbacks run, so sliding() is already false inside them.
  const Mode mode = std::exchange(mode_, Mode::idle);
  if (mode == Mode::slide) {
    slide(window, DragPhase::ended);
  } else if (mode == Mode::drag) {
    const Point d = track(screen);
    if (moved_ >= clickSlop) {
      drag(d.x, d.y, DragPhase::ended);
      return;
    }
    // The capsule ends where it began; the skin says what was clicked.
    drag(0, 0, DragPhase::ended);
    if (onClick) onClick(window);
  }
}

Point DragGesture::track(Point screen) {
  const Point d{screen.x - startMouse_.x, screen.y - startMouse_.y};
  // An offset of (3, 3) is 4.24 points away and so already past clickSlop.
  moved_ = std::max(moved_, std::hypot(d.x, d.y));
  return d;
}

void DragGesture::slide(Point window, DragPhase phase) {
  if (onSlide) onSlide(window, phase);
}

void DragGesture::drag(double dx, double dy, DragPhase phase) {
  if (onDrag) onDrag(dx, dy, phase);
}

}  // namespace tavi
