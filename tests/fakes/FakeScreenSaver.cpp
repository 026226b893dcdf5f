// Stands in for the desktop on the session bus: the freedesktop screen saver and GNOME's session
// manager, both handing out inhibition cookies. Test-only methods on the screen saver:
// GetCalls() lists every Inhibit and UnInhibit received so far, SetRefuse(b) makes both services
// refuse new inhibitions, as a desktop's policy may.
#include <cstring>
#include <string>
#include <vector>

#include "tests/fakes/FakeService.h"

namespace {

// The a(sussu) of GetCalls follows the field order of Call, and callList builds the same type, so
// all three have to change together.
constexpr const char* kScreenSaverXml = R"(<node><interface name='org.freedesktop.ScreenSaver'>
  <method name='Inhibit'>
    <arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='u' direction='out'/>
  </method>
  <method name='UnInhibit'><arg type='u' direction='in'/></method>
  <method name='GetCalls'><arg type='a(sussu)' direction='out'/></method>
  <method name='SetRefuse'><arg type='b' direction='in'/></method>
</interface></node>)";

// Differs from the screen saver in two ways that matter to the handlers: Inhibit also takes a
// window and flags, and the release method is spelled Uninhibit, not UnInhibit.
constexpr const char* kSessionManagerXml = R"(<node><interface name='org.gnome.SessionManager'>
  <method name='Inhibit'>
    <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>
    <arg type='u' direction='in'/><arg type='u' direction='out'/>
  </method>
  <method name='Uninhibit'><arg type='u' direction='in'/></method>
</interface></node>)";

// `member` is interface and method; a refused inhibition has cookie 0.
struct Call {
  // For example "org.freedesktop.ScreenSaver.Inhibit", which tells the two services apart in the
  // shared list.
  std::string member;
  // For an inhibition, the cookie handed out; for a release, the one the client sent back.
  guint32 cookie;
  std::string application;
  std::string reason;
  // Stays 0 for screen saver calls and for releases, which carry no flags.
  guint32 flags;
};

// Only ever appended to, in order of arrival across both services.
std::vector<Call> calls;
bool refuse = false;
// Shared by both services, so a cookie from one is not handed out by the other as well. Starting
// above 0 keeps granted cookies distinct from the 0 that marks a refusal.
guint32 nextCookie = 1000;

std::string memberOf(GDBusMethodInvocation* invocation) {
  return std::string(g_dbus_method_invocation_get_interface_name(invocation)) + "." +
         g_dbus_method_invocation_get_method_name(invocation);
}

// Serves both Inhibit methods. Refusals are logged too but use up no cookie: a grant, a refusal
// and another grant log 1000, 0 and 1001. The entry is made before the reply, so a client that has
// its answer will find the call in GetCalls().
void inhibit(GDBusMethodInvocation* invocation, const char* application, const char* reason, guint32 flags) {
  const guint32 cookie = refuse ? 0 : nextCookie++;
  calls.push_back({memberOf(invocation), cookie, application, reason, flags});
  if (refuse)
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied", "refused");
  else
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
}

// Accepts any cookie, even one that was never handed out, and logs it as received, so it is up to
// the test to match releases with inhibitions. The refuse switch has no effect here.
void uninhibit(GDBusMethodInvocation* invocation, GVariant* parameters) {
  guint32 cookie = 0;
  g_variant_get(parameters, "(u)", &cookie);
  calls.push_back({memberOf(invocation), cookie, "", "", 0});
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* callList() {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sussu)"));
  for (const Call& call : calls)
    g_variant_builder_add(&list, "(sussu)", call.member.c_str(), call.cookie, call.application.c_str(),
                          call.reason.c_str(), call.flags);
  // The outer parentheses make the one-element tuple that a D-Bus reply must be. The tuple is
  // floating, and sending the reply takes it over.
  return g_variant_new("(a(sussu))", &list);
}

void onScreenSaverCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (std::strcmp(method, "Inhibit") == 0) {
    const char *application = nullptr, *reason = nullptr;
    g_variant_get(parameters, "(&s&s)", &application, &reason);
    inhibit(invocation, application, reason, 0);
  } else if (std::strcmp(method, "UnInhibit") == 0) {
    uninhibit(invocation, parameters);
  } else if (std::strcmp(method, "GetCalls") == 0) {
    g_dbus_method_invocation_return_value(invocation, callList());
  } else {
    // Reached for SetRefuse, the one declared method not compared above. The new value affects
    // later Inhibit calls on both services; cookies already given out stay as they are.
    gboolean value = FALSE;
    g_variant_get(parameters, "(b)", &value);
    refuse = value;
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

void onSessionManagerCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (std::strcmp(method, "Inhibit") == 0) {
    const char *application = nullptr, *reason = nullptr;
    guint32 window = 0, flags = 0;
    // The arguments come as application, window, reason, flags. The window is read only to get
    // past it and does not appear in the log.
    g_variant_get(parameters, "(&su&su)", &application, &window, &reason, &flags);
    inhibit(invocation, application, reason, flags);
  } else {
    uninhibit(invocation, parameters);
  }
}

}  // namespace

int main() {
  // One process owns both names, so a client that tries one service and then the other leaves a
  // single ordered log, read through the screen saver's GetCalls().
  return tavi::test::serveFake(G_BUS_TYPE_SESSION,
                               {{"/org/freedesktop/ScreenSaver", kScreenSaverXml, onScreenSaverCall},
                                {"/org/gnome/SessionManager", kSessionManagerXml, onSessionManagerCall}},
                               {"org.freedesktop.ScreenSaver", "org.gnome.SessionManager"});
}
