#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/DisplayList.h"

namespace tavi::test {

// Displays the test sets, with the keys of those a full-screen window covers.
class FakeDisplays final : public DisplayList {
 public:
  std::vector<DisplayInfo> displays() const override { return list; }
  bool isFullScreen(const DisplayInfo& display) const override { return fullScreen.contains(display.key); }

  // Displays were connected or removed.
  void change(std::vector<DisplayInfo> now) {
    list = std::move(now);
    if (onChange) onChange();
  }

  std::vector<DisplayInfo> list;
  std::set<std::string> fullScreen;
};

}  // namespace tavi::test
