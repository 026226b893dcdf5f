#pragma once

#include <optional>
#include <string>

#include "shortcuts/DesktopSession.h"

namespace tavi::test {

// Sessions the shortcut tests meet, made by one function (GCC 12 misreads arrays of partly
// designated sessions as uninitialised).
inline DesktopSession session(bool wayland, std::string desktop, std::optional<unsigned> portal = std::nullopt,
                              bool gnomeCustomShortcuts = false) {
  DesktopSession s;
  s.wayland = wayland;
  s.gnome = desktop == "GNOME";
  s.desktop = std::move(desktop);
  s.shortcutsPortal = portal;
  s.gnomeCustomShortcuts = gnomeCustomShortcuts;
  return s;
}

// Debian 12 or Ubuntu: GNOME on Wayland without the portal, its custom shortcuts at hand.
inline DesktopSession gnomeWayland() { return session(true, "GNOME", std::nullopt, true); }

}  // namespace tavi::test
