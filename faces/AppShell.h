#pragma once

#include <optional>
#include <string>

namespace tavi {

// What only the application itself can do, for the tray menu and the control window.
class AppShell {
 public:
  virtual ~AppShell() = default;

  // Shows the control window (openControl).
  virtual void showControl() = 0;
  // Ends the application; the folder music keeps its place.
  virtual void quit() = 0;
  // Pops the status menu up over the control window, at the pointer.
  virtual void popUpMenu() = 0;
  // A pasted YouTube link becomes the practice music; the error text when it is not usable.
  virtual std::optional<std::string> applyPlaylistInput(const std::string& text) = 0;
  // Gives the keyboard back to the program that had it before our window.
  virtual void returnFocus() = 0;
  // Runs one of our links as if a slide had opened it.
  virtual void openLink(const std::string& link) = 0;
  // Opens a link (the feedback mail) with the desktop's default handler.
  virtual void openURI(const std::string& uri) = 0;
};

}  // namespace tavi
