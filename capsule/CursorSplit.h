#pragma once

#include <vector>

#include "base/Geometry.h"

namespace tavi::CursorSplit {

// The parts of `rect` left after cutting out each of `cuts` in turn: for every piece a cut
// touches, the full-width bands past each side of the cut, then the pieces to its left and right.
std::vector<Rect> grab(const Rect& rect, const std::vector<Rect>& cuts);

}  // namespace tavi::CursorSplit
