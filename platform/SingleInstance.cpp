/*
 * Finds the process that owns the application's identifier on the session bus and passes links to
 * it. The pid query asks the bus daemon directly, while forwarding registers a short-lived
 * GApplication and goes on only if that turns out to be a remote for another process. Both block
 * the caller and report a failure as an empty or false result.
 */
#include "platform/SingleInstance.h"

#include <gio/gio.h>

#include <memory>

#include "platform/GObjectPtr.h"

namespace tavi {

namespace {
constexpr int busTimeoutMs = 2000;

GObjectPtr<GDBusConnection> sessionBus() {
  return GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

std::optional<guint32> callForUint(GDBusConnection* bus, const char* method, const std::string& name) {
  // GIO turns a reply of any type but "(u)" into an error, so the unpacking below can rely on its
  // shape; errors and timeouts give null.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
      busTimeoutMs, nullptr, nullptr);
  if (!reply) return std::nullopt;
  guint32 value = 0;
  g_variant_get(reply, "(u)", &value);
  g_variant_unref(reply);
  return value;
}
}  // namespace

std::optional<pid_t> SingleInstance::runningInstancePid() const {
  if (!g_application_id_is_valid(appId_.c_str())) return std::nullopt;
  auto bus = sessionBus();
  if (!bus) return std::nullopt;
  // Asking for the owner's pid fails exactly when nobody owns the name.
  auto pid = callForUint(bus.get(), "GetConnectionUnixProcessID", appId_);
  if (!pid) return std::nullopt;
  return static_cast<pid_t>(*pid);
}

bool SingleInstance::forward(const std::vector<std::string>& links) const {
  if (!g_application_id_is_valid(appId_.c_str())) return false;
  auto app = GObjectPtr<GApplication>::adopt(
      g_application_new(appId_.c_str(), G_APPLICATION_HANDLES_OPEN));
  // Registering takes the name when it is free; this process is then the primary instance, not a
  // remote, and there is nobody to forward to.
  if (!g_application_register(app.get(), nullptr, nullptr) ||
      !g_application_get_is_remote(app.get()))
    return false;
  if (links.empty()) {
    g_application_activate(app.get());
  } else {
    // `files` only borrows its pointers; `owned` holds the references until the open call has
    // returned.
    std::vector<GObjectPtr<GFile>> owned;
    std::vector<GFile*> files;
    for (const auto& link : links) {
      owned.push_back(GObjectPtr<GFile>::adopt(g_file_new_for_uri(link.c_str())));
      files.push_back(owned.back().get());
    }
    g_application_open(app.get(), files.data(), static_cast<int>(files.size()), "");
  }
  // The calls above are queued on the bus; make sure they leave before we exit.
  if (GDBusConnection* bus = g_application_get_dbus_connection(app.get()))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  return true;
}

}  // namespace tavi
