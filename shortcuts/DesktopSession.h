#pragma once

#include <optional>
#include <string>

#include "shortcuts/SessionProbe.h"

namespace tavi {

// The kind of desktop session the program runs in, and so the way its shortcuts can reach it.
// The program draws through Xwayland in a Wayland session, where X11 key grabs hear nothing while
// a native Wayland window has the keyboard.
struct DesktopSession {
  enum class Shortcuts {
    x11Grab,  // key grabs on the X11 root window
    portal,   // the desktop's GlobalShortcuts portal binds them
  };

  bool wayland = false;
  // As XDG_CURRENT_DESKTOP names it ("GNOME", "KDE", ...); empty when unknown.
  std::string desktop;
  bool gnome = false;
  std::optional<unsigned> shortcutsPortal;
  // GNOME's own custom shortcuts can carry ours (the teacher must agree first).
  bool gnomeCustomShortcuts = false;

  bool operator==(const DesktopSession&) const = default;

  // Reads the session once; the bus and schemas are only asked about in a Wayland session, so an
  // X11 session keeps its key grabs whatever else is installed.
  static DesktopSession detect(const SessionProbe& probe);
  // Whether the session's clients draw through Wayland, from the environment alone.
  static bool isWayland(const SessionProbe& probe);

  Shortcuts shortcuts() const;
  // The grab cannot hear native Wayland windows.
  bool grabIsDeaf() const { return wayland && shortcuts() == Shortcuts::x11Grab; }
  // One diagnostic line for the launch.
  std::string diagLine() const;
};

}  // namespace tavi
