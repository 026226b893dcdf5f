/*
 * Asks the running instance over the session bus to switch its phone remote, and waits for the
 * reply. The arguments are checked first, then the bus is reached and Switch called; a failure at
 * either point ends in one line on the error stream and the failed status, and success prints the
 * link only when turning on.
 */
#include "remote/RemoteCommand.h"

#include <gio/gio.h>

#include "base/Edition.h"
#include "platform/GObjectPtr.h"
#include "remote/RemoteBus.h"

namespace tavi {

namespace {

// Turning on may wait for the server to bind its ports; generous, as a slow machine needs.
constexpr int callTimeoutMs = 25000;

// One line: GIO's remote error text carries the D-Bus error name before the message.
std::string reason(GError* error) {
  if (!error) return {};
  // Strips the prefix, so "GDBus.Error:a.b.Failed: no port" becomes "no port".
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  std::string text = error->message;
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// No owner for the name means no instance; an unknown object or method means the name is owned but
// the remote is not offered there. Both count as no timer.
bool noTimer(GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
}

}  // namespace

int RemoteCommand::run(const std::vector<std::string>& args, const std::string& appId, std::ostream& out,
                       std::ostream& error) {
  if (args.size() > 1 || (args.size() == 1 && args[0] != "off")) {
    error << loc("사용법: ", "usage: ") << option << " [off]\n";
    return badInput;
  }
  const bool on = args.empty();
  g_autoptr(GError) problem = nullptr;
  const auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &problem));
  GVariant* reply = nullptr;
  if (bus)
    reply = g_dbus_connection_call_sync(bus.get(), appId.c_str(), RemoteBus::objectPath(appId).c_str(),
                                        RemoteBus::interfaceName(appId).c_str(), "Switch", g_variant_new("(b)", on),
                                        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs, nullptr,
                                        &problem);
  if (!reply) {
    if (!bus || noTimer(problem))
      error << loc("켜져 있는 타이머가 없어요", "No timer is running") << '\n';
    else
      error << loc("리모컨을 켜지 못했어요: ", "The phone remote failed: ") << reason(problem) << '\n';
    return failed;
  }
  const char* link = nullptr;
  // "&s" borrows the text from reply, so it must be printed before the unref.
  g_variant_get(reply, "(&s)", &link);
  if (on) out << link << '\n';
  g_variant_unref(reply);
  return 0;
}

}  // namespace tavi
