#pragma once

#include <optional>
#include <vector>

#include "base/Geometry.h"

namespace tavi {

// The strips of the desktop's edges a dock or panel reserves (_NET_WM_STRUT_PARTIAL): a
// thickness from each edge of the whole desktop and, along that edge, the span it covers.
// Spans are inclusive, in desktop coordinates.
struct DockStrut {
  double left = 0, right = 0, top = 0, bottom = 0;
  double leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
  double topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
  bool operator==(const DockStrut&) const = default;

  // From the property's twelve values, or its older four-value form (_NET_WM_STRUT), which
  // spans whole edges; none for anything else.
  static std::optional<DockStrut> fromValues(const std::vector<unsigned long>& values, Size desktop);

  // The display's frame less the strips that reach into it. A dock on one display leaves the
  // others whole, unlike the desktop-wide _NET_WORKAREA.
  static Rect workarea(const Rect& frame, Size desktop, const std::vector<DockStrut>& struts);
};

}  // namespace tavi
