/*
 * Answers each question about the session with a direct lookup in GLib and keeps nothing between
 * calls. The two bus questions block the caller until a reply, an error or the timeout. Failures
 * are not reported as such: they come back as false or as no value, the same as a plain "not
 * there".
 */
#include "shortcuts/GioSessionProbe.h"

#include <gio/gio.h>

#include "platform/GObjectPtr.h"
#include "shortcuts/GSettingsCustomShortcuts.h"

namespace tavi {

namespace {

// A portal that is installed but slow to start must not hold the launch for long.
constexpr int kBusTimeoutMs = 3000;

// GLib shares one session bus connection in the process and hands out a new reference, which the
// pointer adopts. It is null when there is no bus to connect to.
GObjectPtr<GDBusConnection> sessionBus() {
  return GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

}  // namespace

std::optional<std::string> GioSessionProbe::environment(const std::string& name) const {
  const char* value = g_getenv(name.c_str());
  // A variable set to nothing counts as unset, so an empty XDG_SESSION_TYPE lets DesktopSession go
  // on to WAYLAND_DISPLAY.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

bool GioSessionProbe::hasBusName(const std::string& name) const {
  const auto bus = sessionBus();
  if (!bus) return false;
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr,
      nullptr);
  // Stays FALSE when the call fails or times out.
  gboolean owned = FALSE;
  if (reply) g_variant_get(reply, "(b)", &owned);
  return owned;
}

std::optional<unsigned> GioSessionProbe::globalShortcutsPortal() const {
  const auto bus = sessionBus();
  if (!bus) return std::nullopt;
  // Starts the portal when it is installed but not yet running, as any portal call would.
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.DBus.Properties",
      "Get", g_variant_new("(ss)", "org.freedesktop.portal.GlobalShortcuts", "version"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr);
  if (!reply) return std::nullopt;
  g_autoptr(GVariant) value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The property comes boxed in a variant, so the reply signature "(v)" does not vouch for the
  // type inside; it has to be checked before it is read as a number.
  if (!g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(value);
}

bool GioSessionProbe::hasCustomShortcutSchema() const { return GSettingsCustomShortcuts::schemasInstalled(); }

}  // namespace tavi
