#pragma once

#include <vector>

#include "capsule/OverlayController.h"
#include "capsule/OverlayWindow.h"

namespace tavi::test {

// The capsule's panel: records frames, zones and menus; the test plays the pointer.
class FakeOverlayWindow final : public OverlayWindow {
 public:
  void setFrame(Rect frame) override { frames.push_back(frame); }
  void setClickThrough(bool on) override { clickThrough = on; }
  void setPointerZones(const DragLayout& layout) override { zones = layout; }
  void setVisibleParts(const std::vector<RoundedRect>& shown) override { parts = shown; }
  Point pointerLocation() const override { return pointer; }
  void popUpMenu(const std::vector<MenuEntry>& entries) override { menu = entries; }

  Rect frame() const { return frames.back(); }
  // A point of the page (the panel's coordinates) on the desktop.
  Point onScreen(Point page) const { return {frame().x + page.x, frame().y + page.y}; }
  // The capsule's top-right corner on the desktop.
  Point corner() const { return {frame().maxX() - OverlayController::pad, frame().y + OverlayController::pad}; }

  // A left-button press at a page point, moved by screen offsets, released at the last one.
  void gesture(Point page, const std::vector<Point>& offsets) {
    const Point start = onScreen(page);
    onPress(page, start);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      const Point at{start.x + offsets[i].x, start.y + offsets[i].y};
      const Point local{page.x + offsets[i].x, page.y + offsets[i].y};
      if (i + 1 < offsets.size())
        onMotion(local, at);
      else
        onRelease(local, at);
    }
  }

  std::vector<Rect> frames;
  bool clickThrough = false;
  DragLayout zones;
  std::vector<RoundedRect> parts;
  Point pointer{-500, -500};
  std::vector<MenuEntry> menu;
};

}  // namespace tavi::test
