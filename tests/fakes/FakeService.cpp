/*
 * Runs a fake D-Bus service: connects to the bus, exports each object, takes each name, then
 * announces itself and blocks in a main loop that answers calls. Objects go up before names, so a
 * client that sees a name appear can already reach what is behind it. A step that fails ends the
 * run before READY is printed.
 */
#include "tests/fakes/FakeService.h"

#include <cstdio>

namespace tavi::test {
namespace {

bool exportObject(GDBusConnection* bus, const FakeObject& object) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(object.xml, &error);
  if (!node || !node->interfaces[0]) {
    std::fprintf(stderr, "fake: bad interface XML: %s\n", error ? error->message : "no interface");
    return false;
  }
  // GIO copies the table and takes its own reference on the interface info, so both locals may end
  // here.
  const GDBusInterfaceVTable vtable{object.onCall, object.onGetProperty, nullptr, {}};
  return g_dbus_connection_register_object(bus, object.path, node->interfaces[0], &vtable, nullptr, nullptr,
                                           nullptr) != 0;
}

// Refuses to queue: a test must know at once when someone else has the name.
bool takeName(GDBusConnection* bus, const char* name) {
  constexpr guint32 kDoNotQueue = 4, kPrimaryOwner = 1;
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name, kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  guint32 result = 0;
  // A failed call leaves result at 0, which is not kPrimaryOwner, so it is refused like a taken
  // name.
  if (reply) g_variant_get(reply, "(u)", &result);
  if (result != kPrimaryOwner) std::fprintf(stderr, "fake: could not own %s\n", name);
  return result == kPrimaryOwner;
}

}  // namespace

int serveFake(GBusType busType, const std::vector<FakeObject>& objects, const std::vector<const char*>& names) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(busType, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "fake: no bus: %s\n", error->message);
    return 1;
  }
  for (const FakeObject& object : objects)
    if (!exportObject(bus, object)) return 1;
  for (const char* name : names)
    if (!takeName(bus, name)) return 1;
  std::printf("READY\n");
  // stdout into a pipe is fully buffered: without the flush a waiting test would not see READY
  // while the loop runs.
  std::fflush(stdout);
  g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}

}  // namespace tavi::test
