#pragma once

#include "base/Geometry.h"

namespace tavi::PanelSize {

// Room kept around the capsule beyond the margins, so its edges are never clipped.
inline constexpr double slack = 4;

// The panel that holds a capsule of this size with `pad` on every side: the hover size when it
// is at least as wide as the capsule at rest, else the rest size; 2 × pad + slack square when
// the skin has not reported a size.
Size size(Size hover, Size cap, double pad);

}  // namespace tavi::PanelSize
