#pragma once

#include <optional>
#include <vector>

#include "base/Geometry.h"

namespace tavi {

// The volume slider the skin drew, in page coordinates.
struct VolumeZone {
  Rect pill;
  double trackX = 0;
  double trackW = 0;

  // The pill grown by 4 points up and down.
  bool contains(double x, double y) const;
  // The volume at x; a press more than 8 points left of the track gives none.
  std::optional<int> value(double x, bool pressing) const;
  bool operator==(const VolumeZone&) const = default;
};

// The geometry the skin reports ("rect" message), in page coordinates.
struct SkinRect {
  Size cap;
  Size hover;
  Size bar;
  bool mini = false;
  VolumeZone vol;
  std::vector<Rect> adj;
  bool operator==(const SkinRect&) const = default;
};

}  // namespace tavi
