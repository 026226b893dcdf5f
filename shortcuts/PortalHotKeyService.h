#pragma once

#include <gio/gio.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/GObjectPtr.h"
#include "shortcuts/HotKeyService.h"

namespace tavi {

// Global shortcuts through the desktop's GlobalShortcuts portal (KDE Plasma, GNOME 48 and later):
// one session for the process, every registration bound in one request once the session exists.
// The desktop may assign other triggers or refuse some; it says so through onAssigned.
class PortalHotKeyService final : public HotKeyService {
 public:
  struct Shortcut {
    std::string description;
    // The preferred trigger in the portal's words ("CTRL+ALT+SHIFT+1").
    std::string trigger;
  };

  // `shortcuts[id]` describes the registration `id`; `appId` names us to a portal that asks.
  PortalHotKeyService(std::vector<Shortcut> shortcuts, const std::string& appId);
  ~PortalHotKeyService() override;
  PortalHotKeyService(const PortalHotKeyService&) = delete;
  PortalHotKeyService& operator=(const PortalHotKeyService&) = delete;

  // True when the request can be made; the desktop's answer comes through onAssigned.
  bool registerHotKey(int code, bool shift, int id) override;
  void unregisterHotKey(int id) override;

  // The portal's trigger for a shortcut ("CTRL+ALT+1").
  static std::string portalTrigger(const std::string& key, bool shift);

 private:
  enum class Step { session, bind };
  using Alive = std::shared_ptr<PortalHotKeyService*>;

  void createSession();
  void bind();
  // Calls `method` on the portal and expects its answer as a Response on a request object.
  void request(const char* method, GVariant* parameters, const std::string& token, Step step);
  void listen(const std::string& requestPath, Step step);
  void responded(Step step, const std::string& requestPath, guint32 response, GVariant* results);
  void sessionMade(GVariant* results);
  void assign(GVariant* shortcuts, bool all);
  void activated(const char* session, const char* shortcutId);
  void refuseAll();
  std::string nextToken();

  std::vector<Shortcut> shortcuts_;
  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> cancellable_;
  std::vector<guint> subscriptions_;
  std::map<std::string, guint> waiting_;  // request path → its Response subscription
  std::string session_;
  bool sessionAsked_ = false;
  std::vector<int> wanted_;  // registrations in the order made
  int tokens_ = 0;
  Alive alive_;
};

}  // namespace tavi
