#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/Geometry.h"

namespace tavi {

// The control window as its controller drives it. Frames are the window's outer bounds, window
// manager decorations included, in desktop coordinates (y downward).
class ControlSurface {
 public:
  virtual ~ControlSurface() = default;

  // Brings the window to the front with the keyboard; centred first when it was not visible.
  virtual void present() = 0;
  virtual bool isVisible() const = 0;

  virtual Rect frame() const = 0;
  // What the decorations add to the page's size.
  virtual Size decorations() const = 0;
  // The work area of the window's screen (the primary one while it has none); none without a screen.
  virtual std::optional<Rect> workArea() const = 0;
  virtual void setFrame(Rect frame) = 0;

  // Asks for a music folder, modal to the window; `done` gets its path, or nothing on cancel.
  virtual void chooseFolder(std::function<void(std::optional<std::string>)> done) = 0;
  // Asks where to save a file, modal to the window, offering `suggestedName`; `done` gets the
  // path, or nothing on cancel.
  virtual void chooseSaveFile(const std::string& title, const std::string& suggestedName,
                              std::function<void(std::optional<std::string>)> done) = 0;
  // Gives the page the keyboard focus.
  virtual void focusPage() = 0;
  // Presses Ctrl+V in the page, as the teacher pastes.
  virtual void pressPasteKey() = 0;

  // The window was closed or hidden.
  std::function<void()> onClosed;
};

}  // namespace tavi
