#include "base/X11Displays.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "base/DockStrut.h"
#include "platform/X11Display.h"
#include "platform/X11Property.h"

namespace tavi {
namespace {

constexpr std::size_t kEdidBlock = 128;

struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};

// The output's EDID bytes; empty without one (virtual outputs, some projectors' adapters).
std::vector<unsigned char> edidOf(Display* xdisplay, RROutput output) {
  const Atom edid = XInternAtom(xdisplay, RR_PROPERTY_RANDR_EDID, True);
  if (edid == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned char> bytes;
  if (XRRGetOutputProperty(xdisplay, output, edid, 0, 256, False, False, AnyPropertyType, &type, &format, &items,
                           &remaining, &data) == Success &&
      format == 8)
    bytes.assign(data, data + items);
  if (data) XFree(data);
  return bytes;
}

// A UUID-shaped text from the EDID bytes: the same monitor gets the same key on every connector.
std::string keyOf(const std::vector<unsigned char>& edid) {
  g_autofree char* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, edid.data(), edid.size());
  std::string key;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) key += '-';
    key += g_ascii_toupper(digest[i]);
  }
  return key;
}

// "Manufacturer model" from the EDID's vendor ID and its monitor-name descriptor; empty when
// either is missing.
std::string nameOf(const std::vector<unsigned char>& edid) {
  if (edid.size() < kEdidBlock) return {};
  // Three letters of five bits each, 1 standing for 'A'.
  const unsigned vendor = edid[8] << 8 | edid[9];
  std::string maker;
  for (int shift : {10, 5, 0}) maker += static_cast<char>('A' - 1 + ((vendor >> shift) & 0x1F));
  for (std::size_t at = 54; at + 18 <= kEdidBlock; at += 18) {
    if (edid[at] != 0 || edid[at + 1] != 0 || edid[at + 3] != 0xFC) continue;
    std::string model(edid.begin() + at + 5, edid.begin() + at + 18);
    model = model.substr(0, model.find('\n'));
    model.erase(model.find_last_not_of(' ') + 1);
    return model.empty() ? std::string() : maker + " " + model;
  }
  return {};
}

Rect rectOf(unsigned long x, unsigned long y, unsigned long width, unsigned long height) {
  return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height)};
}

}  // namespace

X11Displays::X11Displays(std::vector<std::string> builtInConnectors)
    : builtInConnectors_(std::move(builtInConnectors)), display_(defaultX11Display()) {
  if (!display_) return;
  root_ = rootWindow(display_);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display_);
  int errorBase = 0;
  if (!XRRQueryExtension(xdisplay, &randrEventBase_, &errorBase)) return;
  // What GDK selects, plus connector changes: the same client's selection is replaced, not added to.
  XRRSelectInput(xdisplay, GDK_WINDOW_XID(root_),
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask |
                     RROutputPropertyNotifyMask);
  // The root window's own configure and property events, added to what others select there.
  gdk_window_set_events(root_,
                        GdkEventMask(gdk_window_get_events(root_) | GDK_STRUCTURE_MASK | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root_, &X11Displays::filter, this);
}

X11Displays::~X11Displays() {
  if (pendingChange_) g_source_remove(pendingChange_);
  if (root_ && randrEventBase_) gdk_window_remove_filter(root_, &X11Displays::filter, this);
}

GdkFilterReturn X11Displays::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  const auto* event = static_cast<const XEvent*>(xevent);
  auto* displays = static_cast<X11Displays*>(self);
  const int type = event->type - displays->randrEventBase_;
  // Monitors made or deleted by hand only reconfigure the root window.
  const bool rootConfigured =
      event->type == ConfigureNotify && event->xconfigure.window == GDK_WINDOW_XID(displays->root_);
  if (type == RRScreenChangeNotify || type == RRNotify || rootConfigured) {
    displays->known_.reset();
    displays->changed();
  }
  // The window manager publishes work areas, desktops and the client list (docks) on the root.
  if (event->type == PropertyNotify && event->xproperty.window == GDK_WINDOW_XID(displays->root_)) {
    displays->known_.reset();
    displays->clients_.reset();
  }
  return GDK_FILTER_CONTINUE;
}

void X11Displays::changed() {
  // One reconfiguration sends a burst of events; the listeners hear of it once, after it.
  if (pendingChange_) return;
  pendingChange_ = g_idle_add(
      [](gpointer self) -> gboolean {
        auto* displays = static_cast<X11Displays*>(self);
        displays->pendingChange_ = 0;
        if (displays->onChange) displays->onChange();
        return G_SOURCE_REMOVE;
      },
      this);
}

std::vector<DisplayInfo> X11Displays::displays() const {
  if (!display_ || !randrEventBase_) return {};
  if (known_) return *known_;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display_);
  int count = 0;
  std::unique_ptr<XRRMonitorInfo, decltype(&XRRFreeMonitors)> monitors(
      XRRGetMonitors(xdisplay, GDK_WINDOW_XID(root_), True, &count), &XRRFreeMonitors);
  std::vector<DisplayInfo> list;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& monitor = monitors.get()[i];
    std::optional<DisplayInfo> info = monitor.noutput > 0 ? describe(monitor.outputs[0]) : std::nullopt;
    if (!info) {
      // A monitor without an output (made by hand) has only its own name.
      std::unique_ptr<char, XFreeDeleter> name(XGetAtomName(xdisplay, monitor.name));
      info = DisplayInfo{.name = name ? name.get() : ""};
    }
    info->frame = rectOf(monitor.x, monitor.y, monitor.width, monitor.height);
    info->workarea = workarea(info->frame);
    info->primary = monitor.primary;
    list.push_back(std::move(*info));
  }
  known_ = list;
  return list;
}

std::optional<DisplayInfo> X11Displays::describe(unsigned long output) const {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display_);
  std::unique_ptr<XRRScreenResources, decltype(&XRRFreeScreenResources)> resources(
      XRRGetScreenResourcesCurrent(xdisplay, GDK_WINDOW_XID(root_)), &XRRFreeScreenResources);
  if (!resources) return std::nullopt;
  std::unique_ptr<XRROutputInfo, decltype(&XRRFreeOutputInfo)> info(
      XRRGetOutputInfo(xdisplay, resources.get(), output), &XRRFreeOutputInfo);
  if (!info) return std::nullopt;
  const std::string connector(info->name, info->nameLen);
  const std::vector<unsigned char> edid = edidOf(xdisplay, output);
  const std::string name = nameOf(edid);
  DisplayInfo display{.key = edid.empty() ? "main" : keyOf(edid), .name = name.empty() ? connector : name};
  display.builtIn = std::any_of(builtInConnectors_.begin(), builtInConnectors_.end(),
                                [&connector](const std::string& prefix) { return connector.starts_with(prefix); });
  return display;
}

Rect X11Displays::workarea(const Rect& frame) const {
  const unsigned long root = GDK_WINDOW_XID(root_);
  const std::vector<unsigned long> desktop = windowProperty32(display_, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  const unsigned long current = desktop.empty() ? 0 : desktop.front();
  // Per monitor where the window manager says so (GNOME).
  const std::string perMonitor = "_GTK_WORKAREAS_D" + std::to_string(current);
  const std::vector<unsigned long> areas = windowProperty32(display_, root, perMonitor.c_str(), XA_CARDINAL);
  for (std::size_t i = 0; i + 4 <= areas.size(); i += 4) {
    const Rect inside = rectOf(areas[i], areas[i + 1], areas[i + 2], areas[i + 3]).intersection(frame);
    if (!inside.isEmpty()) return inside;
  }
  // Elsewhere the one _NET_WORKAREA spans the whole desktop, so that a panel on the laptop would
  // push the capsule down on the projector too: the docks' own struts say which display they take.
  Window rootReturn = None;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(GDK_DISPLAY_XDISPLAY(display_), root, &rootReturn, &x, &y, &width, &height, &border, &depth))
    return frame;
  const Size screen{static_cast<double>(width), static_cast<double>(height)};
  std::vector<DockStrut> struts;
  for (unsigned long window : clients()) {
    std::vector<unsigned long> values = windowProperty32(display_, window, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL);
    if (values.empty()) values = windowProperty32(display_, window, "_NET_WM_STRUT", XA_CARDINAL);
    if (const std::optional<DockStrut> strut = DockStrut::fromValues(values, screen)) struts.push_back(*strut);
  }
  return DockStrut::workarea(frame, screen, struts);
}

bool X11Displays::isFullScreen(const DisplayInfo& display) const {
  if (!display_) return false;
  const std::vector<unsigned long> windows = clients();
  return std::any_of(windows.begin(), windows.end(), [&](unsigned long window) {
    if (!countsForFullScreen(window)) return false;
    const std::optional<Rect> bounds = windowBounds(window);
    return bounds && display.coveredBy(*bounds);
  });
}

std::vector<unsigned long> X11Displays::clients() const {
  if (clients_) return *clients_;
  const unsigned long root = GDK_WINDOW_XID(root_);
  std::vector<unsigned long> windows = windowProperty32(display_, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  // xfwm4 announces the stacking list but keeps only the plain one; the order does not matter here.
  if (windows.empty()) windows = windowProperty32(display_, root, "_NET_CLIENT_LIST", XA_WINDOW);
  // A closed window's number may come back for another one.
  std::erase_if(counts_, [&windows](const auto& known) {
    return std::find(windows.begin(), windows.end(), known.first) == windows.end();
  });
  clients_ = windows;
  return windows;
}

bool X11Displays::countsForFullScreen(unsigned long window) const {
  if (const auto known = counts_.find(window); known != counts_.end()) return known->second;
  // Another program's ordinary window: not ours, not the desktop's background or its panels.
  const std::vector<unsigned long> pid = windowProperty32(display_, window, "_NET_WM_PID", XA_CARDINAL);
  const Atom desktop = gdk_x11_get_xatom_by_name_for_display(display_, "_NET_WM_WINDOW_TYPE_DESKTOP");
  const Atom dock = gdk_x11_get_xatom_by_name_for_display(display_, "_NET_WM_WINDOW_TYPE_DOCK");
  const std::vector<unsigned long> types = windowProperty32(display_, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
  const bool ours = !pid.empty() && pid.front() == static_cast<unsigned long>(getpid());
  const bool furniture =
      std::any_of(types.begin(), types.end(), [&](unsigned long type) { return type == desktop || type == dock; });
  const bool counts = !ours && !furniture;
  counts_[window] = counts;
  return counts;
}

std::optional<Rect> X11Displays::windowBounds(unsigned long window) const {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display_);
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  Window child = None;
  gdk_x11_display_error_trap_push(display_);
  const bool read = XGetWindowAttributes(xdisplay, window, &attributes) != 0 &&
                    XTranslateCoordinates(xdisplay, window, GDK_WINDOW_XID(root_), 0, 0, &x, &y, &child) != 0;
  if (gdk_x11_display_error_trap_pop(display_) != 0 || !read || attributes.map_state != IsViewable)
    return std::nullopt;
  // With the frame the window manager drew around it (none around a full-screen window).
  std::vector<unsigned long> extents = windowProperty32(display_, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  extents.resize(4, 0);
  const double left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
  return Rect{x - left, y - top, attributes.width + left + right, attributes.height + top + bottom};
}

}  // namespace tavi
