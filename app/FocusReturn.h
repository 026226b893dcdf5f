#pragma once

namespace tavi {

// Which program has the keyboard, and handing it back: after a slide link or when the control
// window closes, the presentation program that was in front gets the focus again.
class FocusReturn {
 public:
  virtual ~FocusReturn() = default;

  // One of this process's windows is the active one.
  virtual bool ownWindowActive() const = 0;
  // Activates the window of another program that was active last; nothing when there is none
  // or it has gone.
  virtual void activateLastOther() = 0;
};

}  // namespace tavi
