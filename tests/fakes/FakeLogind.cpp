// Stands in for logind on the system bus: owns org.freedesktop.login1 and, when a test calls the
// test-only method EmitPrepareForSleep(b), broadcasts PrepareForSleep(b) before answering, so
// the signal is on its way once the call returns.
#include "tests/fakes/FakeService.h"

namespace {

constexpr const char* kManagerXml = R"(<node><interface name='org.freedesktop.login1.Manager'>
  <signal name='PrepareForSleep'><arg type='b'/></signal>
  <method name='EmitPrepareForSleep'><arg type='b' direction='in'/></method>
</interface></node>)";

void onManagerCall(GDBusConnection* bus, const char*, const char* path, const char* interface, const char*,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  g_dbus_connection_emit_signal(bus, nullptr, path, interface, "PrepareForSleep", parameters, nullptr);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace

int main() {
  return tavi::test::serveFake(G_BUS_TYPE_SYSTEM, {{"/org/freedesktop/login1", kManagerXml, onManagerCall}},
                               {"org.freedesktop.login1"});
}
