/*
 * Turns dock reservations into the part of one display that stays free. fromValues fills a
 * DockStrut from raw property values; workarea rebuilds the reserved strips as rectangles in
 * desktop coordinates and pulls in the frame's edges where a strip reaches it.
 */
#include "base/DockStrut.h"

#include <algorithm>

namespace tavi {

std::optional<DockStrut> DockStrut::fromValues(const std::vector<unsigned long>& values, Size desktop) {
  std::vector<double> v(values.begin(), values.end());
  if (v.size() == 4) {
    // Spans are inclusive, so a desktop 1920 wide ends at 1919.
    const double lastX = desktop.width - 1, lastY = desktop.height - 1;
    v.insert(v.end(), {0, lastY, 0, lastY, 0, lastX, 0, lastX});
  }
  if (v.size() < 12) return std::nullopt;
  return DockStrut{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]};
}

Rect DockStrut::workarea(const Rect& frame, Size desktop, const std::vector<DockStrut>& struts) {
  double minX = frame.minX(), minY = frame.minY(), maxX = frame.maxX(), maxY = frame.maxY();
  auto reaches = [&frame](const Rect& strip) { return !strip.isEmpty() && !strip.intersection(frame).isEmpty(); };
  for (const DockStrut& s : struts) {
    const Rect top{s.topStartX, 0, s.topEndX - s.topStartX + 1, s.top};
    const Rect bottom{s.bottomStartX, desktop.height - s.bottom, s.bottomEndX - s.bottomStartX + 1, s.bottom};
    const Rect left{0, s.leftStartY, s.left, s.leftEndY - s.leftStartY + 1};
    const Rect right{desktop.width - s.right, s.rightStartY, s.right, s.rightEndY - s.rightStartY + 1};
    // Taking the larger edge keeps docks from adding up: on a display at y 0, tops of 30 and 50
    // leave minY at 50.
    if (reaches(top)) minY = std::max(minY, top.maxY());
    if (reaches(bottom)) maxY = std::min(maxY, bottom.minY());
    if (reaches(left)) minX = std::max(minX, left.maxX());
    if (reaches(right)) maxX = std::min(maxX, right.minX());
  }
  // Strips that together would leave no room are ignored.
  if (maxX <= minX || maxY <= minY) return frame;
  return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace tavi
