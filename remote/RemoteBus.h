#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/GObjectPtr.h"

namespace tavi {

class PhoneRemote;

// The running timer's phone remote on the session bus, for the command line and for scripts:
// at the application's object path + "/remote", interface "<application id>.Remote",
//   Switch(b on) -> (s link)   turns it on (answering the pairing link) or off (answering "")
//   NewCode()    -> (s link)   unpairs every phone and answers the new link
// Anyone on our session bus may call: the bus itself admits only this user's programs.
class RemoteBus {
 public:
  // The object's path: GApplication's own path for `appId` (as GLib derives it) + "/remote".
  // Inline, as the launcher reaches it without the desktop part.
  static std::string objectPath(std::string_view appId) {
    std::string path = "/";
    for (const char c : appId) path += c == '.' ? '/' : c == '-' ? '_' : c;
    return path + "/remote";
  }
  static std::string interfaceName(std::string_view appId) { return std::string(appId) + ".Remote"; }
  // The error a call answers when the remote could not listen, or is off for a new code.
  static std::string errorName(std::string_view appId) { return interfaceName(appId) + ".Error.Failed"; }

  // Exports the object on `bus`; `remote` must outlive this.
  RemoteBus(GDBusConnection* bus, std::string appId, PhoneRemote& remote);
  // Takes the object off the bus.
  ~RemoteBus();
  RemoteBus(const RemoteBus&) = delete;
  RemoteBus& operator=(const RemoteBus&) = delete;

  bool exported() const { return registration_ != 0; }

 private:
  static void called(GDBusConnection*, const char* sender, const char* path, const char* interface,
                     const char* method, GVariant* parameters, GDBusMethodInvocation* invocation, void* self);
  void answer(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
  void fail(GDBusMethodInvocation* invocation, const char* message) const;

  GObjectPtr<GDBusConnection> bus_;
  std::string appId_;
  PhoneRemote& remote_;
  std::unique_ptr<GDBusNodeInfo, decltype(&g_dbus_node_info_unref)> node_;
  unsigned registration_ = 0;
};

}  // namespace tavi
