/*
 * Works out the capsule's frame inside the panel and splits it into hand and grab zones, which
 * cursorAt later looks up. The layout is anchored at the right edge, so growing on hover leaves
 * the capsule's right side in place.
 */
#include "capsule/DragLayout.h"

#include <algorithm>

#include "capsule/CursorSplit.h"

namespace tavi {
namespace {

bool anyContains(const std::vector<Rect>& rects, Point p) {
  return std::any_of(rects.begin(), rects.end(), [p](const Rect& r) { return r.contains(p); });
}

}  // namespace

std::optional<CursorKind> DragLayout::cursorAt(Point view) const {
  // Without zones the whole frame drags; a default layout's zero-sized frame contains no point, so
  // it gives no cursor.
  if (grabRects.empty() && handRects.empty())
    return Rect{0, 0, frame.width, frame.height}.contains(view) ? std::optional(CursorKind::grab) : std::nullopt;
  if (anyContains(handRects, view)) return CursorKind::pointer;
  if (anyContains(grabRects, view)) return CursorKind::grab;
  return std::nullopt;
}

DragLayout layoutDrag(Size content, const SkinRect& rect, Size capSize, bool hovered, double pad) {
  const Size size = hovered && rect.hover.width >= capSize.width ? rect.hover : capSize;
  DragLayout layout;
  layout.frame = {content.width - pad - size.width, pad, size.width, size.height};
  layout.visible = capSize.width >= 1;

  // The bar strip the hover state adds under the capsule.
  const double extra = hovered ? size.height - capSize.height : 0;
  if (rect.mini) {
    layout.handRects.push_back({0, 0, size.width, size.height});
  } else {
    if (hovered && extra > 0)
      layout.handRects.push_back({size.width - rect.bar.width, size.height - extra, rect.bar.width, extra});
    std::vector<Rect> buttons;
    // Button rectangles come in panel coordinates; with a pad of 20, one at y 50 lands at 30 in
    // the frame.
    if (hovered)
      for (const Rect& adj : rect.adj)
        buttons.push_back({adj.minX() - layout.frame.minX(), adj.minY() - layout.frame.minY(), adj.width, adj.height});
    layout.handRects.insert(layout.handRects.end(), buttons.begin(), buttons.end());
    // size.height - extra - capSize.height comes to 0 hovered or not, so the body starts at the
    // frame's top.
    const Rect body{size.width - capSize.width, size.height - extra - capSize.height, capSize.width, capSize.height};
    layout.grabRects = CursorSplit::grab(body, buttons);
  }
  return layout;
}

}  // namespace tavi
