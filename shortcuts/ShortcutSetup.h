#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shortcuts/CustomShortcuts.h"
#include "shortcuts/DesktopSession.h"

namespace tavi {

// Where a Wayland session's grab is deaf, the eight shortcuts can live in GNOME's own keyboard
// settings instead, as commands that run the program with the matching link (the window key runs
// it bare, which opens the control window). Only ever written when the teacher asks.
class ShortcutSetup {
 public:
  // `desktop` may be null where there is no such list; `program` is the command that starts us.
  ShortcutSetup(DesktopSession session, CustomShortcuts* desktop, std::string program);

  const DesktopSession& session() const { return session_; }
  // GNOME's settings could carry the shortcuts.
  bool canSetUp() const { return desktop_ && session_.gnomeCustomShortcuts; }
  // All eight are in GNOME's settings.
  bool isSetUp() const;
  // The grab cannot hear native Wayland windows and nothing better carries the shortcuts.
  bool deaf() const { return session_.grabIsDeaf() && !isSetUp(); }

  // Writes the eight shortcuts afresh; false when they could not be written.
  bool setUp();
  // Takes ours out of GNOME's settings again.
  bool remove();

  // The entries for `program` with this edition's links.
  static std::vector<CustomShortcuts::Entry> entries(const std::string& program, const std::string& scheme);

  // After setUp or remove changed something.
  std::function<void()> onChange;

 private:
  std::vector<std::string> ourIds() const;

  DesktopSession session_;
  CustomShortcuts* desktop_;
  std::string program_;
};

}  // namespace tavi
