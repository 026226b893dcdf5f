#pragma once

#include <functional>
#include <vector>

#include "base/Geometry.h"
#include "capsule/DragLayout.h"
#include "web/MenuEntry.h"

namespace tavi {

// The floating panel that holds the skin's page above every other window, full-screen slides
// included, without ever taking the keyboard. Window points are relative to the panel's top
// left (the page's coordinates); screen points are desktop coordinates.
class OverlayWindow {
 public:
  virtual ~OverlayWindow() = default;

  // Moves and resizes the panel, in desktop coordinates, and shows it.
  virtual void setFrame(Rect frame) = 0;
  // When on, every click passes through to the windows below; when off, the pointer view takes
  // the clicks inside its frame.
  virtual void setClickThrough(bool on) = 0;
  virtual void setPointerZones(const DragLayout& layout) = 0;
  // What the skin draws, in window points: where the desktop cannot blend transparent pixels
  // (no compositing manager), only these parts of the panel show.
  virtual void setVisibleParts(const std::vector<RoundedRect>& parts) = 0;
  // The pointer's position on the desktop.
  virtual Point pointerLocation() const = 0;
  // A context menu at the pointer.
  virtual void popUpMenu(const std::vector<MenuEntry>& entries) = 0;

  // Button presses over the pointer view, the motion while one is held, and its release.
  std::function<void(Point window, Point screen)> onPress;
  std::function<void(Point window, Point screen)> onMotion;
  std::function<void(Point window, Point screen)> onRelease;
  // A right click over the pointer view.
  std::function<void()> onMenuRequest;
};

}  // namespace tavi
