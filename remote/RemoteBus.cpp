/*
 * Exports two D-Bus methods that drive the phone remote. GDBus checks a call against the
 * introspection XML, then hands it through the static callback to answer, which acts on the remote
 * and replies with the pairing link or, through fail, with a named error. The object is registered
 * with a raw pointer to itself, so it must be unregistered before it goes.
 */
#include "remote/RemoteBus.h"

#include "outputs/Diag.h"
#include "remote/PhoneRemote.h"

namespace tavi {

namespace {

// answer relies on these signatures: a method added here without a branch there would be treated
// as NewCode.
std::string introspection(const std::string& interface) {
  return "<node><interface name='" + interface +
         "'>"
         "<method name='Switch'><arg type='b' name='on' direction='in'/><arg type='s' name='link' direction='out'/></method>"
         "<method name='NewCode'><arg type='s' name='link' direction='out'/></method>"
         "</interface></node>";
}

}  // namespace

RemoteBus::RemoteBus(GDBusConnection* bus, std::string appId, PhoneRemote& remote)
    : bus_(GObjectPtr<GDBusConnection>::ref(bus)),
      appId_(std::move(appId)),
      remote_(remote),
      node_(g_dbus_node_info_new_for_xml(introspection(interfaceName(appId_)).c_str(), nullptr),
            &g_dbus_node_info_unref) {
  if (!bus_ || !node_ || !node_->interfaces || !node_->interfaces[0]) return;
  static const GDBusInterfaceVTable vtable = {&RemoteBus::called, nullptr, nullptr, {}};
  g_autoptr(GError) error = nullptr;
  registration_ = g_dbus_connection_register_object(bus_.get(), objectPath(appId_).c_str(), node_->interfaces[0],
                                                    &vtable, this, nullptr, &error);
  if (!registration_) Diag::log("리모컨 버스 객체 못 만듦 " + std::string(error ? error->message : ""));
}

RemoteBus::~RemoteBus() {
  if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
}

void RemoteBus::called(GDBusConnection*, const char*, const char*, const char*, const char* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, void* self) {
  static_cast<RemoteBus*>(self)->answer(method, parameters, invocation);
}

void RemoteBus::answer(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  if (method == "Switch") {
    gboolean on = FALSE;
    g_variant_get(parameters, "(b)", &on);
    // Each path must finish the invocation exactly once, hence the return after fail.
    if (!remote_.setOn(on)) return fail(invocation, "The phone remote could not listen on any port");
  } else if (!remote_.on()) {
    return fail(invocation, "The phone remote is off");
  } else {
    remote_.newCode();
  }
  // The link is read after the switch or the new code, and a missing one becomes an empty string,
  // as the reply must hold one.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", remote_.pairingLink().value_or("").c_str()));
}

void RemoteBus::fail(GDBusMethodInvocation* invocation, const char* message) const {
  g_dbus_method_invocation_return_dbus_error(invocation, errorName(appId_).c_str(), message);
}

}  // namespace tavi
