#pragma once

#include <vector>

#include "music/PlayerPanel.h"

namespace tavi::test {

// The YouTube player's panel: remembers what it was told; a title bar of 30 and borders of 1.
class FakePlayerPanel final : public PlayerPanel {
 public:
  void orderFront() override {
    shown = true;
    ++fronts;
  }
  void minimize() override {
    minimized = true;
    ++minimizes;
  }
  void restore() override {
    minimized = false;
    ++restores;
  }
  bool isVisible() const override { return shown && !minimized; }
  bool isMinimized() const override { return minimized; }
  Size frameSize(Size content) const override { return {content.width + 2, content.height + 31}; }
  void setFrame(Rect frame) override { frames.push_back(frame); }

  bool shown = false;
  bool minimized = false;
  int fronts = 0;
  int minimizes = 0;
  int restores = 0;
  std::vector<Rect> frames;
};

}  // namespace tavi::test
