#pragma once

#include <optional>
#include <vector>

#include "base/Geometry.h"
#include "capsule/CursorKind.h"
#include "capsule/SkinRect.h"

namespace tavi {

// Where the pointer view lies over the capsule and which cursor each part of it shows.
// `frame` is in the panel's coordinates; the zones are relative to the frame's top left.
struct DragLayout {
  Rect frame;
  // False until the skin has reported a size: the panel then takes no pointer input at all.
  bool visible = false;
  std::vector<Rect> grabRects;
  std::vector<Rect> handRects;

  // The cursor at a point of the view; none outside every zone.
  std::optional<CursorKind> cursorAt(Point view) const;
  bool operator==(const DragLayout&) const = default;
};

// The zones for a panel content of `content` size, from the skin's last geometry: the capsule
// sits `pad` points in from the content's top right; hovered, it grows to the hover size with
// the control bar at its bottom right and the minute buttons cut out of the draggable body.
DragLayout layoutDrag(Size content, const SkinRect& rect, Size capSize, bool hovered, double pad);

}  // namespace tavi
