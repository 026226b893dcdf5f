#pragma once

// Include after GoogleTest: the X11 headers' None and Bool macros break its declarations.
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

#include <string>
#include <vector>

#include "tests/support/DesktopTools.h"

namespace tavi::test {

// The virtual X server's displays as a test needs them: monitors made by hand and the EDID of
// its one output ("screen"). Everything is put back when the object goes.
class VirtualMonitors {
 public:
  VirtualMonitors() = default;
  VirtualMonitors(const VirtualMonitors&) = delete;
  VirtualMonitors& operator=(const VirtualMonitors&) = delete;

  ~VirtualMonitors() {
    for (const std::string& name : made_) runTool({"xrandr", "--delmonitor", name});
    // Deleting monitors sends no RandR event, so clients that follow GDK's monitor list (xfwm4)
    // would keep them; an output property change makes every client read the list again.
    setEdid(edid("TST", "reset"));
    setEdid({});
  }

  // A monitor of width × height at (x, y), on the server's output or on none.
  bool add(const std::string& name, int x, int y, int width, int height, bool onOutput) {
    made_.push_back(name);
    const std::string geometry = std::to_string(width) + "/300x" + std::to_string(height) + "/200+" +
                                 std::to_string(x) + "+" + std::to_string(y);
    return runTool({"xrandr", "--setmonitor", name, geometry, onOutput ? "screen" : "none"}).has_value();
  }

  bool remove(const std::string& name) { return runTool({"xrandr", "--delmonitor", name}).has_value(); }

  // An EDID block naming its maker (three letters) and model, as a monitor reports it.
  static std::vector<unsigned char> edid(const char maker[3], const std::string& model) {
    std::vector<unsigned char> bytes(128, 0);
    // The fixed header 00 FF FF FF FF FF FF 00.
    for (int i = 1; i < 7; ++i) bytes[i] = 0xFF;
    const unsigned vendor = (maker[0] - 'A' + 1) << 10 | (maker[1] - 'A' + 1) << 5 | (maker[2] - 'A' + 1);
    bytes[8] = vendor >> 8;
    bytes[9] = vendor & 0xFF;
    // The monitor-name descriptor: text ended by a line feed, padded with spaces.
    const std::size_t descriptor = 54;
    bytes[descriptor + 3] = 0xFC;
    const std::string text = model + "\n" + std::string(13, ' ');
    for (std::size_t i = 0; i < 13; ++i) bytes[descriptor + 5 + i] = text[i];
    return bytes;
  }

  // Sets the output's EDID; none when empty.
  static void setEdid(const std::vector<unsigned char>& bytes) {
    GdkDisplay* display = gdk_display_get_default();
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x, DefaultRootWindow(x));
    if (!resources) return;
    const Atom property = XInternAtom(x, RR_PROPERTY_RANDR_EDID, False);
    // Deleting a property that is not there is an error nobody cares about.
    gdk_x11_display_error_trap_push(display);
    if (resources->noutput > 0 && bytes.empty())
      XRRDeleteOutputProperty(x, resources->outputs[0], property);
    else if (resources->noutput > 0)
      XRRChangeOutputProperty(x, resources->outputs[0], property, XA_INTEGER, 8, PropModeReplace, bytes.data(),
                              static_cast<int>(bytes.size()));
    gdk_x11_display_error_trap_pop_ignored(display);
    XRRFreeScreenResources(resources);
  }

 private:
  std::vector<std::string> made_;
};

}  // namespace tavi::test
