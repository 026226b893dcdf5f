// Stands in for a desktop panel's tray on the session bus: org.kde.StatusNotifierWatcher, which
// status items register with. It says a host is there and records every registration. Test-only
// method: GetRegistrations() lists them as (bus name of the item, object path), oldest first.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/fakes/FakeService.h"

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

constexpr const char* kWatcherXml = R"(<node><interface name='org.kde.StatusNotifierWatcher'>
  <method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>
  <method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>
  <method name='GetRegistrations'><arg type='a(ss)' direction='out'/></method>
  <property name='RegisteredStatusNotifierItems' type='as' access='read'/>
  <property name='IsStatusNotifierHostRegistered' type='b' access='read'/>
  <property name='ProtocolVersion' type='i' access='read'/>
  <signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>
  <signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>
  <signal name='StatusNotifierHostRegistered'/>
</interface></node>)";

// (bus name, object path)
std::vector<std::pair<std::string, std::string>> registrations;

void onCall(GDBusConnection* bus, const char* sender, const char* path, const char*, const char* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (std::strcmp(method, "GetRegistrations") == 0) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(ss)"));
    for (const auto& [service, object] : registrations)
      g_variant_builder_add(&list, "(ss)", service.c_str(), object.c_str());
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ss))", &list));
    return;
  }
  if (std::strcmp(method, "RegisterStatusNotifierItem") == 0) {
    const char* item = nullptr;
    g_variant_get(parameters, "(&s)", &item);
    // The item names either its object path (on the caller's connection) or its bus name.
    const bool isPath = item[0] == '/';
    registrations.emplace_back(isPath ? sender : item, isPath ? item : "/StatusNotifierItem");
    const std::string full = registrations.back().first + registrations.back().second;
    g_dbus_connection_emit_signal(bus, nullptr, path, kWatcher, "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", full.c_str()), nullptr);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* onGetProperty(GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
                        gpointer) {
  if (std::strcmp(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (std::strcmp(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  for (const auto& [service, object] : registrations) g_variant_builder_add(&items, "s", (service + object).c_str());
  return g_variant_builder_end(&items);
}

}  // namespace

int main() {
  return tavi::test::serveFake(G_BUS_TYPE_SESSION, {{"/StatusNotifierWatcher", kWatcherXml, onCall, onGetProperty}},
                               {kWatcher});
}
