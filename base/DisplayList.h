#pragma once

#include <functional>
#include <vector>

#include "base/DisplayInfo.h"

namespace tavi {

// The desktop's displays and what covers them.
class DisplayList {
 public:
  virtual ~DisplayList() = default;

  // In the platform's order.
  virtual std::vector<DisplayInfo> displays() const = 0;
  // Whether an ordinary window of another program covers the whole display (a slide show).
  virtual bool isFullScreen(const DisplayInfo& display) const = 0;

  // Displays were connected, removed or changed.
  std::function<void()> onChange;
};

}  // namespace tavi
