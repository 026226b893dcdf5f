#pragma once

#include "base/Geometry.h"

namespace tavi::PanelSize {

// Room kept around the capsule beyond the margins, so its edges are never clipped.
inline constexpr double slack = 4;

// The panel that holds what the skin draws with `pad` on every side: hovered, the hover size
// (the capsule and its bar) when it is at least as wide as the capsule at rest; otherwise the
// capsule at rest alone, so no pixel of the panel lies where nothing is drawn (some compositors
// ignore an unmanaged window's input shape). 2 × pad + slack square when the skin has not
// reported a size.
Size size(Size hover, Size cap, double pad, bool hovered);

}  // namespace tavi::PanelSize
