#pragma once

#include <gdk/gdk.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/DisplayList.h"

namespace tavi {

// The displays as XRandR's monitors: frames, work areas from the window manager, identity
// from each monitor's EDID, and the full-screen test over the window manager's window list.
// Monitor changes reach onChange once the burst of RandR events is over. The list is read from the
// server once and kept until RandR or a root window property (work areas, docks) says it changed:
// the tray asks for it every second. The full-screen test, also asked every second, keeps the
// window list the same way and asks the server only for where each window is.
class X11Displays final : public DisplayList {
 public:
  // Connector names of a laptop's own panel.
  static std::vector<std::string> laptopConnectors() { return {"eDP", "LVDS", "DSI"}; }

  // `builtInConnectors`: name prefixes of the outputs that count as built in (tests name the
  // virtual server's output here).
  explicit X11Displays(std::vector<std::string> builtInConnectors = laptopConnectors());
  ~X11Displays() override;
  X11Displays(const X11Displays&) = delete;
  X11Displays& operator=(const X11Displays&) = delete;

  std::vector<DisplayInfo> displays() const override;
  bool isFullScreen(const DisplayInfo& display) const override;

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void changed();
  std::optional<DisplayInfo> describe(unsigned long output) const;
  // The windows manager's usable area inside `frame`.
  Rect workarea(const Rect& frame) const;
  std::optional<Rect> windowBounds(unsigned long window) const;
  // The window manager's client windows, top last where it says so.
  std::vector<unsigned long> clients() const;
  bool countsForFullScreen(unsigned long window) const;

  std::vector<std::string> builtInConnectors_;
  GdkDisplay* display_ = nullptr;  // null unless the display is X11
  GdkWindow* root_ = nullptr;
  int randrEventBase_ = 0;
  guint pendingChange_ = 0;
  mutable std::optional<std::vector<DisplayInfo>> known_;
  mutable std::optional<std::vector<unsigned long>> clients_;
  // Whether a listed window is another program's ordinary one: a window keeps its owner and type.
  mutable std::map<unsigned long, bool> counts_;
};

}  // namespace tavi
