#pragma once

#include <optional>
#include <string>

namespace tavi {

// The YouTube sign-in window as the menus and the control page see it.
class SignInWindow {
 public:
  virtual ~SignInWindow() = default;

  // Checks the cookies; the answer comes later on the main loop.
  virtual void refresh() = 0;
  // Opens the window, or brings it back, with the keyboard focus.
  virtual void show() = 0;
  virtual bool isOpen() const = 0;
  // None until the first check has answered.
  virtual std::optional<bool> loggedIn() const = 0;
  virtual std::string statusText() const = 0;
};

}  // namespace tavi
