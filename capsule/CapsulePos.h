#pragma once

namespace tavi {

// Where the capsule's top-right corner sits, in base units: `r` left of the usable area's
// right edge and `t` below its top edge.
struct CapsulePos {
  double r = 24;
  double t = 14;
  bool operator==(const CapsulePos&) const = default;
};

}  // namespace tavi
