// Stands in for the desktop portal's org.freedesktop.portal.GlobalShortcuts (version 1), as its
// published description has it: CreateSession and BindShortcuts answer through a Response signal
// on a request object named by the caller's handle_token; Activated and ShortcutsChanged carry the
// session handle. It assigns each preferred trigger, written as a desktop shows it ("Ctrl+Alt+1"),
// unless told otherwise. Test-only object /org/tavi/FakePortal (org.tavi.FakePortal):
//   Configure(as refuse, a{ss} assign, b cancel)  what the next BindShortcuts answers
//   Bound() -> a(sss)                             (id, description, preferred_trigger) last bound
//   Activate(s id), Change(s id, s trigger)      emit Activated / ShortcutsChanged on the session
//   Closed() -> b                                 the session was closed
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/fakes/FakeService.h"

namespace {

constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";

constexpr const char* kPortalXml = R"(<node><interface name='org.freedesktop.portal.GlobalShortcuts'>
  <method name='CreateSession'>
    <arg type='a{sv}' name='options' direction='in'/><arg type='o' name='handle' direction='out'/>
  </method>
  <method name='BindShortcuts'>
    <arg type='o' name='session_handle' direction='in'/><arg type='a(sa{sv})' name='shortcuts' direction='in'/>
    <arg type='s' name='parent_window' direction='in'/><arg type='a{sv}' name='options' direction='in'/>
    <arg type='o' name='request_handle' direction='out'/>
  </method>
  <method name='ListShortcuts'>
    <arg type='o' name='session_handle' direction='in'/><arg type='a{sv}' name='options' direction='in'/>
    <arg type='o' name='request_handle' direction='out'/>
  </method>
  <signal name='Activated'>
    <arg type='o' name='session_handle'/><arg type='s' name='shortcut_id'/><arg type='t' name='timestamp'/>
    <arg type='a{sv}' name='options'/>
  </signal>
  <signal name='Deactivated'>
    <arg type='o' name='session_handle'/><arg type='s' name='shortcut_id'/><arg type='t' name='timestamp'/>
    <arg type='a{sv}' name='options'/>
  </signal>
  <signal name='ShortcutsChanged'>
    <arg type='o' name='session_handle'/><arg type='a(sa{sv})' name='shortcuts'/>
  </signal>
  <property name='version' type='u' access='read'/>
</interface></node>)";

// Kept apart from the portal's own interface because createSession registers it at a path that is
// known only once a client has asked for a session.
constexpr const char* kSessionXml = R"(<node><interface name='org.freedesktop.portal.Session'>
  <method name='Close'/>
  <signal name='Closed'><arg type='a{sv}' name='details'/></signal>
  <property name='version' type='u' access='read'/>
</interface></node>)";

constexpr const char* kControlXml = R"(<node><interface name='org.tavi.FakePortal'>
  <method name='Configure'>
    <arg type='as' direction='in'/><arg type='a{ss}' direction='in'/><arg type='b' direction='in'/>
  </method>
  <method name='Bound'><arg type='a(sss)' direction='out'/></method>
  <method name='Activate'><arg type='s' direction='in'/></method>
  <method name='Change'><arg type='s' direction='in'/><arg type='s' direction='in'/></method>
  <method name='Closed'><arg type='b' direction='out'/></method>
</interface></node>)";

// Ids left out of the answer to BindShortcuts. This set, assign and cancel stay in force for every
// later bind until Configure replaces all three.
std::set<std::string> refuse;
// Shortcut id to the trigger text reported for it, in place of the one the client preferred.
std::map<std::string, std::string> assign;
bool cancel = false;
// What the latest accepted BindShortcuts asked for, in request order. Refused ids are in it too,
// and it is filled even when the answer is a cancellation.
std::vector<std::tuple<std::string, std::string, std::string>> bound;
// Path of the latest session only. It is empty until CreateSession, and a new session replaces it,
// after which binds on the earlier path are turned away.
std::string session;
// Set by a call on any session object and not reset by a later CreateSession.
bool closed = false;

// "CTRL+ALT+SHIFT+1" as a desktop's settings show it: "Ctrl+Alt+Shift+1".
std::string shown(const std::string& trigger) {
  // Only the first character of each word keeps its capital, and a '+' starts a new word: in
  // "CTRL+ALT+1" the C and A stay, "TRL" and "LT" are lowered, and the digit passes through
  // unchanged.
  std::string out;
  bool wordStart = true;
  for (char c : trigger) {
    // The cast matters because std::isalpha is undefined for negative char values.
    const bool letter = std::isalpha(static_cast<unsigned char>(c));
    out += letter && !wordStart ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                                : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    wordStart = c == '+';
  }
  return out;
}

// Makes a unique bus name fit for an object path: ":1.42" loses its colon and becomes "1_42", as
// dots are not allowed there. A client can work out the same path from its own name and subscribe
// to the Response before it makes the call. The sender must not be null or empty.
std::string senderPart(const char* sender) {
  std::string s = sender + 1;
  std::replace(s.begin(), s.end(), '.', '_');
  return s;
}

// Looks up a string in an a{sv} dictionary. A missing key and a value of another type both give
// "". The "&s" pointer belongs to the dictionary, so the text is copied into the returned string.
std::string option(GVariant* options, const char* name) {
  const char* value = nullptr;
  return g_variant_lookup(options, name, "&s", &value) ? value : "";
}

// Carries one pending Response to the idle callback. The strings are copies, since the callback
// runs after the method handler has returned, and the struct holds its own reference to results.
struct Response {
  GDBusConnection* bus;
  std::string destination;
  std::string path;
  guint32 code;
  GVariant* results;
};

// After the method's reply, as a real portal answers once the user has chosen.
void respondLater(GDBusConnection* bus, const char* destination, const std::string& path, guint32 code,
                  GVariant* results) {
  // The builder hands over a floating variant. Sinking it here gives the struct a real reference,
  // which the callback releases.
  auto* response = new Response{bus, destination, path, code, g_variant_ref_sink(results)};
  // An idle callback runs only when control is back in the main loop. Both callers send the
  // method's reply before they get here, so the client receives the request path first and the
  // Response second.
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* r = static_cast<Response*>(data);
        // Goes to the one client that made the request. The "@" puts the existing variant into the
        // tuple, which takes a reference of its own, so the struct's reference still has to be
        // dropped afterwards.
        g_dbus_connection_emit_signal(r->bus, r->destination.c_str(), r->path.c_str(), "org.freedesktop.portal.Request",
                                      "Response", g_variant_new("(u@a{sv})", r->code, r->results), nullptr);
        g_variant_unref(r->results);
        delete r;
        // Removing the source makes the callback run once, which the delete above depends on.
        return G_SOURCE_REMOVE;
      },
      response);
}

// Does not look at the method name, as Close is the only method the session interface declares.
// The object stays registered; only the flag that Closed() reports changes.
void onSessionCall(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                   GDBusMethodInvocation* invocation, gpointer) {
  closed = true;
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* onSessionProperty(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
  return g_variant_new_uint32(1);
}

// Opens a session and announces it twice over: the reply gives the request path, and the later
// Response on that path gives the session path. For sender ":1.42" and handle_token "t1" the
// request path ends in "/request/1_42/t1". Both tokens must be given, because a path ending in a
// slash is not a valid object path.
void createSession(GDBusConnection* bus, const char* sender, GVariant* parameters, GDBusMethodInvocation* invocation) {
  g_autoptr(GVariant) options = g_variant_get_child_value(parameters, 0);
  const std::string request = std::string(kPortalPath) + "/request/" + senderPart(sender) + "/" +
                              option(options, "handle_token");
  session = std::string(kPortalPath) + "/session/" + senderPart(sender) + "/" + option(options, "session_handle_token");
  // The session object is registered before the reply goes out, so it exists by the time the
  // client learns its path. GDBus copies the vtable and takes its own reference to the interface
  // description, so both locals may go at the end of this function.
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kSessionXml, nullptr);
  const GDBusInterfaceVTable vtable{onSessionCall, onSessionProperty, nullptr, {}};
  g_dbus_connection_register_object(bus, session.c_str(), node->interfaces[0], &vtable, nullptr, nullptr, nullptr);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  // The handle travels as a string here, not as an object path type, so a client has to read it
  // with "s".
  g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
  respondLater(bus, sender, request, 0, g_variant_builder_end(&results));
}

// Records the requested shortcuts, then answers with those granted. The result depends on what
// Configure last set: refused ids are missing, assigned ones carry the given trigger, and cancel
// changes only the response code.
void bindShortcuts(GDBusConnection* bus, const char* sender, GVariant* parameters, GDBusMethodInvocation* invocation) {
  const char* sessionHandle = nullptr;
  g_autoptr(GVariantIter) list = nullptr;
  const char* parent = nullptr;
  g_autoptr(GVariant) options = nullptr;
  // The "&" strings point into parameters and must not be freed. The iterator and the "@" options
  // are new references, which g_autoptr releases on both ways out.
  g_variant_get(parameters, "(&oa(sa{sv})&s@a{sv})", &sessionHandle, &list, &parent, &options);
  // An unknown session gets an error in place of the reply. No Response follows, and bound keeps
  // what the previous bind left there.
  if (session != sessionHandle) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such session");
    return;
  }
  const std::string request = std::string(kPortalPath) + "/request/" + senderPart(sender) + "/" +
                              option(options, "handle_token");
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));

  bound.clear();
  GVariantBuilder given;
  g_variant_builder_init(&given, G_VARIANT_TYPE("a(sa{sv})"));
  const char* id = nullptr;
  GVariant* props = nullptr;
  // g_variant_iter_next hands out a new reference to props on every round and does not release the
  // last one, hence the unref once both strings are copied.
  while (g_variant_iter_next(list, "(&s@a{sv})", &id, &props)) {
    const std::string description = option(props, "description");
    const std::string preferred = option(props, "preferred_trigger");
    g_variant_unref(props);
    // Recorded before the refusal check, so Bound() shows what the client asked for and not what
    // it was given.
    bound.emplace_back(id, description, preferred);
    // A refusal is not an error: the id is simply absent. If all ids are refused, the client gets
    // an empty list with code 0.
    if (refuse.count(id)) continue;
    GVariantBuilder shortcut;
    g_variant_builder_init(&shortcut, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&shortcut, "{sv}", "description", g_variant_new_string(description.c_str()));
    // An assigned trigger wins and is used exactly as written. Otherwise "CTRL+ALT+1" is reported
    // as "Ctrl+Alt+1", and a shortcut without a preferred trigger gets an empty description.
    const std::string trigger = assign.count(id) ? assign[id] : shown(preferred);
    g_variant_builder_add(&shortcut, "{sv}", "trigger_description", g_variant_new_string(trigger.c_str()));
    // Passing the inner builder by address ends it and empties it, so it needs no clearing and is
    // set up afresh in each round.
    g_variant_builder_add(&given, "(sa{sv})", id, &shortcut);
  }
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&results, "{sv}", "shortcuts", g_variant_builder_end(&given));
  // Code 0 means success and 1 that the user cancelled. The shortcut list is sent in both cases,
  // so a client has to look at the code before it uses the list.
  respondLater(bus, sender, request, cancel ? 1 : 0, g_variant_builder_end(&results));
}

// ListShortcuts is declared in the XML but has no handler, so it ends in the NotSupported error,
// with the method name as the message.
void onPortalCall(GDBusConnection* bus, const char* sender, const char*, const char*, const char* method,
                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (std::strcmp(method, "CreateSession") == 0) return createSession(bus, sender, parameters, invocation);
  if (std::strcmp(method, "BindShortcuts") == 0) return bindShortcuts(bus, sender, parameters, invocation);
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported", method);
}

GVariant* onPortalProperty(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
  return g_variant_new_uint32(1);
}

// Lets a test steer the portal and read its state. Whatever is not one of the four names compared
// here is answered as Closed, so a new control method needs its own branch before the last one.
void onControlCall(GDBusConnection* bus, const char*, const char*, const char*, const char* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  if (std::strcmp(method, "Configure") == 0) {
    g_autoptr(GVariantIter) refused = nullptr;
    g_autoptr(GVariantIter) assigned = nullptr;
    gboolean cancelled = FALSE;
    g_variant_get(parameters, "(asa{ss}b)", &refused, &assigned, &cancelled);
    // Each Configure starts from nothing, so passing empty lists and false brings back the default
    // of granting every preferred trigger.
    refuse.clear();
    assign.clear();
    const char* a = nullptr;
    const char* b = nullptr;
    while (g_variant_iter_next(refused, "&s", &a)) refuse.insert(a);
    while (g_variant_iter_next(assigned, "{&s&s}", &a, &b)) assign[a] = b;
    cancel = cancelled;
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (std::strcmp(method, "Bound") == 0) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sss)"));
    for (const auto& [id, description, trigger] : bound)
      g_variant_builder_add(&list, "(sss)", id.c_str(), description.c_str(), trigger.c_str());
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(sss))", &list));
  } else if (std::strcmp(method, "Activate") == 0) {
    const char* id = nullptr;
    g_variant_get(parameters, "(&s)", &id);
    // Broadcast with the latest session's path and a fixed timestamp. The id is not checked
    // against bound, so a test can also activate one that was never bound. The signal is sent
    // before the reply, and D-Bus keeps that order on one connection.
    g_dbus_connection_emit_signal(bus, nullptr, kPortalPath, kInterface, "Activated",
                                  g_variant_new("(ost@a{sv})", session.c_str(), id, guint64{1000},
                                                g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                                  nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (std::strcmp(method, "Change") == 0) {
    const char* id = nullptr;
    const char* trigger = nullptr;
    g_variant_get(parameters, "(&s&s)", &id, &trigger);
    // Announces a list holding just the one changed shortcut. Neither bound nor assign is touched,
    // so Bound() still shows the original request.
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    GVariantBuilder shortcut;
    g_variant_builder_init(&shortcut, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&shortcut, "{sv}", "trigger_description", g_variant_new_string(trigger));
    g_variant_builder_add(&list, "(sa{sv})", id, &shortcut);
    g_dbus_connection_emit_signal(bus, nullptr, kPortalPath, kInterface, "ShortcutsChanged",
                                  g_variant_new("(oa(sa{sv}))", session.c_str(), &list), nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", closed));
  }
}

}  // namespace

int main() {
  // Both objects are served by one process because the control methods work on the same globals as
  // the portal's handlers. The control entry has no property handler, as its XML declares no
  // properties.
  return tavi::test::serveFake(G_BUS_TYPE_SESSION,
                               {{kPortalPath, kPortalXml, onPortalCall, onPortalProperty},
                                {"/org/tavi/FakePortal", kControlXml, onControlCall}},
                               {"org.freedesktop.portal.Desktop"});
}
