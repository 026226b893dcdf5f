#pragma once

#include "base/Geometry.h"

namespace tavi {

// The small window that holds the YouTube player: a titled window the teacher can minimize but
// not close or resize, that never takes the keyboard from the presentation program.
class PlayerPanel {
 public:
  virtual ~PlayerPanel() = default;

  // Shows the panel, or brings it above the other windows, without activating it.
  virtual void orderFront() = 0;
  virtual void minimize() = 0;
  // Brings a minimized panel back where it was.
  virtual void restore() = 0;
  // Shown on the desktop: neither hidden nor minimized.
  virtual bool isVisible() const = 0;
  virtual bool isMinimized() const = 0;
  // The size of the whole window, title bar and borders included, around content of this size.
  virtual Size frameSize(Size content) const = 0;
  // Moves the whole window, in desktop coordinates.
  virtual void setFrame(Rect frame) = 0;
};

}  // namespace tavi
