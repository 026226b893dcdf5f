#pragma once

#include <functional>

#include "base/Geometry.h"
#include "capsule/DragPhase.h"

namespace tavi {

// Turns the presses over the capsule into drags, clicks and volume slides. A press is a slide
// when `slideZone` says so at the press; otherwise it is a drag, which counts as a click when
// the pointer never went 4 points or more from where it was pressed.
// Window points are in the panel's coordinates, screen points in the desktop's.
class DragGesture {
 public:
  static constexpr double clickSlop = 4;

  void press(Point window, Point screen);
  void move(Point window, Point screen);
  void release(Point window, Point screen);

  bool sliding() const { return mode_ == Mode::slide; }

  // Offset of the pointer from the press, in screen points (y downwards).
  std::function<void(double dx, double dy, DragPhase phase)> onDrag;
  std::function<void(Point window)> onClick;
  std::function<bool(Point window)> slideZone;
  std::function<void(Point window, DragPhase phase)> onSlide;

 private:
  enum class Mode { idle, drag, slide };

  // The offset from the press, also widening `moved_`.
  Point track(Point screen);
  void slide(Point window, DragPhase phase);
  void drag(double dx, double dy, DragPhase phase);

  Mode mode_ = Mode::idle;
  Point startMouse_;
  // The farthest the pointer has been from the press: going away and back is still a drag.
  double moved_ = 0;
};

}  // namespace tavi
