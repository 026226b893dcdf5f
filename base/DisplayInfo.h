#pragma once

#include <cmath>
#include <string>

#include "base/Geometry.h"

namespace tavi {

// One connected display, in desktop coordinates (origin at the top left of the desktop).
struct DisplayInfo {
  // Stable across reconnections: a UUID text from the display's identity, or "main" without one.
  std::string key = "main";
  // What the teacher reads in menus: manufacturer and model, else the connector.
  std::string name;
  Rect frame;
  // The frame less the desktop's panels and docks.
  Rect workarea;
  // The laptop's own screen.
  bool builtIn = false;
  bool primary = false;

  // Whether a window of these bounds covers the whole display, give or take a point.
  bool coveredBy(const Rect& window) const {
    return std::abs(window.minX() - frame.minX()) < 1 && std::abs(window.minY() - frame.minY()) < 1 &&
           window.width >= frame.width - 1 && window.height >= frame.height - 1;
  }
  bool operator==(const DisplayInfo&) const = default;
};

}  // namespace tavi
