/*
 * Picks the hovered or the resting size, adds margin and slack, and rounds up so that fractional
 * page sizes are not cut.
 */
#include "capsule/PanelSize.h"

#include <cmath>

namespace tavi::PanelSize {

Size size(Size hover, Size cap, double pad, bool hovered) {
  const Size used = hovered && hover.width >= cap.width && hover.width >= 1 ? hover : cap;
  if (used.width < 1 || used.height < 1) return {2 * pad + slack, 2 * pad + slack};
  // With pad 10 and a used size of 100.5 × 30 this gives 125 × 54.
  return {std::ceil(2 * pad + used.width + slack), std::ceil(2 * pad + used.height + slack)};
}

}  // namespace tavi::PanelSize
