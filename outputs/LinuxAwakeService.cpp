/*
 * Asks up to three independent channels to keep the screen awake and records under one id what
 * each of them granted. Taking a hold tries them all, keeping it retries only those still missing,
 * and releasing it undoes exactly what the record lists. The D-Bus connection, the application and
 * the X11 display are shared by all holds, and a channel whose object is null reports no grant.
 */
#include "outputs/LinuxAwakeService.h"

#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkx.h>

#include "base/Edition.h"
#include "platform/X11Display.h"

namespace tavi {
namespace {

constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
// Every hold and release runs on the main thread: a desktop that does not answer must not stall it.
constexpr int kCallTimeoutMs = 2000;

// XScreenSaverSuspend came with version 1.1 of the extension.
bool canSuspend(GdkDisplay* x11Display) {
  // The extension must be found before its version is asked for; version 1.0 is turned down, 1.1
  // and 2.0 pass.
  if (!x11Display) return false;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(x11Display);
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  return XScreenSaverQueryExtension(xdisplay, &eventBase, &errorBase) &&
         XScreenSaverQueryVersion(xdisplay, &major, &minor) && (major > 1 || (major == 1 && minor >= 1));
}

}  // namespace

LinuxAwakeService::LinuxAwakeService(GtkApplication* app)
    : LinuxAwakeService(Edition::current().appName(), app, defaultX11Display()) {}

// The application and display belong to others, so a reference is added; the bus connection comes
// with one, which is adopted. If the session bus cannot be reached the pointer stays null and the
// screen saver channel is skipped.
LinuxAwakeService::LinuxAwakeService(std::string applicationName, GtkApplication* app, GdkDisplay* x11Display)
    : applicationName_(std::move(applicationName)),
      app_(GObjectPtr<GtkApplication>::ref(app)),
      x11Display_(GObjectPtr<GdkDisplay>::ref(x11Display)),
      sessionBus_(GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))),
      xCanSuspend_(canSuspend(x11Display)) {}

std::optional<std::uint32_t> LinuxAwakeService::hold(const std::string& reason) {
  // All three are tried even after one succeeds, since none can tell which of them the desktop
  // heeds.
  const Hold taken{
      .screenSaverCookie = inhibitScreenSaver(reason),
      .sessionCookie = inhibitSession(reason),
      .xSuspended = suspendXScreenSaver(true),
  };
  if (!taken.screenSaverCookie && !taken.sessionCookie && !taken.xSuspended) return std::nullopt;
  // The counter is raised before use, so the first id is 1.
  holds_[++lastId_] = taken;
  return lastId_;
}

void LinuxAwakeService::keep(std::uint32_t id, const std::string& reason) {
  auto found = holds_.find(id);
  // An id that was released or never given out is ignored.
  if (found == holds_.end()) return;
  Hold& held = found->second;
  // A channel that already granted is not asked again: a second cookie would overwrite the first,
  // which could then no longer be given back.
  if (!held.screenSaverCookie) held.screenSaverCookie = inhibitScreenSaver(reason);
  if (!held.sessionCookie) held.sessionCookie = inhibitSession(reason);
  if (!held.xSuspended) held.xSuspended = suspendXScreenSaver(true);
}

void LinuxAwakeService::release(std::uint32_t id) {
  auto found = holds_.find(id);
  if (found == holds_.end()) return;
  const Hold& held = found->second;
  if (held.screenSaverCookie) {
    // Sent without waiting: the main thread has no use for the answer.
    g_dbus_connection_call(sessionBus_.get(), kScreenSaver, kScreenSaverPath, kScreenSaver, "UnInhibit",
                           g_variant_new("(u)", *held.screenSaverCookie), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           kCallTimeoutMs, nullptr, nullptr, nullptr);
  }
  // A session cookie exists only if `app_` was there to grant it, so no null check is needed.
  if (held.sessionCookie) gtk_application_uninhibit(app_.get(), *held.sessionCookie);
  // The X server counts suspensions per client, so each hold that suspended must resume once;
  // other open holds stay in force.
  if (held.xSuspended) suspendXScreenSaver(false);
  holds_.erase(found);
}

std::optional<std::uint32_t> LinuxAwakeService::inhibitScreenSaver(const std::string& reason) {
  if (!sessionBus_) return std::nullopt;
  // Blocks for the cookie, as release needs it later, but for no longer than the timeout. The call
  // consumes the floating parameters, while the reply is ours to free.
  GVariant* reply = g_dbus_connection_call_sync(
      sessionBus_.get(), kScreenSaver, kScreenSaverPath, kScreenSaver, "Inhibit",
      g_variant_new("(ss)", applicationName_.c_str(), reason.c_str()), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
  if (!reply) return std::nullopt;
  std::uint32_t cookie = 0;
  g_variant_get(reply, "(u)", &cookie);
  g_variant_unref(reply);
  return cookie;
}

std::optional<guint> LinuxAwakeService::inhibitSession(const std::string& reason) {
  if (!app_) return std::nullopt;
  // Zero means the session manager refused or is absent.
  const guint cookie = gtk_application_inhibit(app_.get(), nullptr, GTK_APPLICATION_INHIBIT_IDLE, reason.c_str());
  if (cookie == 0) return std::nullopt;
  return cookie;
}

bool LinuxAwakeService::suspendXScreenSaver(bool suspend) {
  if (!xCanSuspend_) return false;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(x11Display_.get());
  XScreenSaverSuspend(xdisplay, suspend ? True : False);
  // The request would otherwise wait in Xlib's buffer until GDK next flushes.
  XFlush(xdisplay);
  return true;
}

}  // namespace tavi
