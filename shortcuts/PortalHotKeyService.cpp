/*
 * Gets shortcuts from the desktop portal through a chain of asynchronous steps on one session bus
 * connection. The first registerHotKey() asks for a session; the answer goes through responded()
 * to sessionMade(), which binds the ids gathered in wanted_, and the bind answer reaches
 * onAssigned through assign(). Presses then arrive as Activated signals and end in onPress.
 * waiting_ holds the subscription for each expected answer by its object path. Callbacks reach the
 * object through the shared alive_ pointer, which the destructor empties, so a late one finds null
 * and stops.
 */
#include "shortcuts/PortalHotKeyService.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "outputs/Diag.h"

namespace tavi {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kIdPrefix = "shortcut-";

// Reads back the ids that bind() writes: "shortcut-7" gives 7. A different prefix, no digits or
// anything but digits gives no id.
std::optional<int> idFrom(const char* shortcutId) {
  const std::size_t prefix = std::strlen(kIdPrefix);
  if (std::strncmp(shortcutId, kIdPrefix, prefix) != 0) return std::nullopt;
  const std::string digits = shortcutId + prefix;
  // At most three digits are let through, which keeps std::stoi from throwing on a number too
  // large for int.
  if (digits.empty() || digits.size() > 3 ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  return std::stoi(digits);
}

// The request object the portal will make for `token`: the caller's unique name without ':' and
// with '.' as '_'.
std::string requestPath(GDBusConnection* bus, const std::string& token) {
  // For the unique name ":1.42" and the token "tavi7_1" the path ends in "/request/1_42/tavi7_1".
  std::string sender = g_dbus_connection_get_unique_name(bus);
  sender.erase(0, 1);
  std::replace(sender.begin(), sender.end(), '.', '_');
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// Each subscription gets its own heap copy of the shared pointer, since GDBus carries only a raw
// pointer. release() is its counterpart and runs once GDBus has dropped the subscription.
template <typename Alive>
gpointer hold(const Alive& alive) {
  return new Alive(alive);
}

template <typename Alive>
void release(gpointer data) {
  delete static_cast<Alive*>(data);
}

}  // namespace

// The key "1" with Shift gives "CTRL+ALT+SHIFT+1", without it "CTRL+ALT+1".
std::string PortalHotKeyService::portalTrigger(const std::string& key, bool shift) {
  return std::string("CTRL+ALT+") + (shift ? "SHIFT+" : "") + key;
}

PortalHotKeyService::PortalHotKeyService(std::vector<Shortcut> shortcuts, const std::string& appId)
    : shortcuts_(std::move(shortcuts)),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())),
      alive_(std::make_shared<PortalHotKeyService*>(this)) {
  // Without a bus the object still exists but is inert: registerHotKey() returns false, and the
  // destructor has nothing to unsubscribe.
  g_autoptr(GError) error = nullptr;
  bus_ = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus_) {
    Diag::log("단축키 포털 못 씀: " + std::string(error ? error->message : "세션 버스 없음"));
    return;
  }
  // A program outside a sandbox names itself first, where the portal offers the registry; an
  // older portal has none and finds the name on its own.
  g_dbus_connection_call(bus_.get(), kPortal, kPortalPath, "org.freedesktop.host.portal.Registry", "Register",
                         g_variant_new("(sa{sv})", appId.c_str(), nullptr), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, nullptr, nullptr);
  const auto signal = [](GDBusConnection*, const char*, const char*, const char*, const char* name,
                         GVariant* parameters, gpointer data) {
    // The first dereference gives the shared pointer and the second the service it points to,
    // which is null once the service is destroyed.
    PortalHotKeyService* self = **static_cast<Alive*>(data);
    if (!self) return;
    if (std::strcmp(name, "Activated") == 0) {
      const char* session = nullptr;
      const char* id = nullptr;
      // The "&" in the format borrows both strings from `parameters`, so they are valid only
      // during this callback and need no freeing.
      g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
      self->activated(session, id);
    } else if (std::strcmp(name, "ShortcutsChanged") == 0) {
      const char* session = nullptr;
      g_autoptr(GVariant) list = nullptr;
      g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &list);
      // Sessions of the portal other than ours are ignored. The false marks the list as partial,
      // so ids missing from it keep what they had.
      if (session == self->session_) self->assign(list, false);
    }
  };
  for (const char* name : {"Activated", "ShortcutsChanged"})
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(bus_.get(), kPortal, kInterface, name, kPortalPath,
                                                                nullptr, G_DBUS_SIGNAL_FLAGS_NONE, signal,
                                                                hold(alive_), release<Alive>));
}

// alive_ is emptied before anything else, so callbacks that are already queued when the
// subscriptions go cannot reach a dead object.
PortalHotKeyService::~PortalHotKeyService() {
  *alive_ = nullptr;
  // A cancelled call still runs its callback, which frees its Call and returns on the null pointer
  // before it looks at the error.
  g_cancellable_cancel(cancellable_.get());
  if (!bus_) return;
  for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_.get(), id);
  // These are the requests that were never answered; responded() has removed the others from the
  // map.
  for (const auto& [path, id] : waiting_) g_dbus_connection_signal_unsubscribe(bus_.get(), id);
  if (session_.empty()) return;
  g_dbus_connection_call(bus_.get(), kPortal, session_.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  // The flush keeps the connection until the message is out, even if this was its last owner.
  g_dbus_connection_flush(bus_.get(), nullptr, nullptr, nullptr);
}

// The keycode and Shift are ignored, because the portal is given the trigger text from
// shortcuts_[id]. The range check here is what lets bind() index shortcuts_ without one. True
// means only that the wish was noted; the desktop's decision comes later through onAssigned.
bool PortalHotKeyService::registerHotKey(int, bool, int id) {
  if (!bus_ || id < 0 || id >= static_cast<int>(shortcuts_.size())) return false;
  wanted_.push_back(id);
  // Until there is a session the ids just gather in wanted_, and sessionMade() binds them
  // together. Several registrations in a row, with no main loop run between them, thus lead to one
  // session request and one bind.
  if (!session_.empty())
    bind();
  else
    createSession();
  return true;
}

// The portal is not told. The id merely leaves wanted_, after which activated() and assign() pass
// it over.
void PortalHotKeyService::unregisterHotKey(int id) { std::erase(wanted_, id); }

std::string PortalHotKeyService::nextToken() {
  // The counter makes each token differ within the process, so no two requests share an object
  // path: process 812 gives "tavi812_1", then "tavi812_2".
  return "tavi" + std::to_string(getpid()) + "_" + std::to_string(++tokens_);
}

void PortalHotKeyService::createSession() {
  // Sets the flag and tests its old value in one step, so only the first call gets past this line.
  if (std::exchange(sessionAsked_, true)) return;
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  const std::string token = nextToken();
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  // The session handle takes a second token of its own; the first one names the request object and
  // must be the same one that request() listens for.
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(nextToken().c_str()));
  request("CreateSession", g_variant_new("(a{sv})", &options), token, Step::session);
}

void PortalHotKeyService::bind() {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
  // The whole of wanted_ is sent, not just the newest id.
  for (int id : wanted_) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&props, "{sv}", "description", g_variant_new_string(shortcuts_[id].description.c_str()));
    g_variant_builder_add(&props, "{sv}", "preferred_trigger", g_variant_new_string(shortcuts_[id].trigger.c_str()));
    // Adding the inner builder by its address ends it and moves its contents into the list, so it
    // needs no clearing and a fresh one is made for each id.
    g_variant_builder_add(&list, "(sa{sv})", (kIdPrefix + std::to_string(id)).c_str(), &props);
  }
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  const std::string token = nextToken();
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  request("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &list, "", &options), token,
          Step::bind);
}

void PortalHotKeyService::request(const char* method, GVariant* parameters, const std::string& token, Step step) {
  // Listening before asking: the answer may come before the call returns.
  listen(requestPath(bus_.get(), token), step);
  // Carries what the reply callback needs. It holds the shared pointer instead of `this`, because
  // the service may be gone when the reply comes.
  struct Call {
    Alive alive;
    Step step;
  };
  g_dbus_connection_call(
      bus_.get(), kPortal, kPortalPath, kInterface, method, parameters, G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Taking ownership first frees the Call on each of the returns below.
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        PortalHotKeyService* self = *call->alive;
        if (!self) return;
        if (!reply) {
          Diag::log("단축키 포털 거절: " + std::string(error->message));
          // The request never got going, so no Response will follow; the ids are refused here or
          // their owner would wait in vain.
          self->refuseAll();
          return;
        }
        const char* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        // A portal older than the predictable request paths answers on the one it returns.
        if (!self->waiting_.contains(path)) self->listen(path, call->step);
      },
      new Call{alive_, step});
}

// Subscribes to the Response signal of a single request object. The step travels with the
// subscription and tells responded() which question was answered; the Listener is freed together
// with the subscription.
void PortalHotKeyService::listen(const std::string& path, Step step) {
  struct Listener {
    Alive alive;
    Step step;
  };
  waiting_[path] = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortal, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char* objectPath, const char*, const char*, GVariant* parameters,
         gpointer data) {
        auto* listener = static_cast<Listener*>(data);
        PortalHotKeyService* self = *listener->alive;
        if (!self) return;
        guint32 response = 2;
        g_autoptr(GVariant) results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &response, &results);
        self->responded(listener->step, objectPath, response, results);
      },
      new Listener{alive_, step}, [](gpointer data) { delete static_cast<Listener*>(data); });
}

// Each request gets one answer, so its subscription is dropped first, whatever the outcome. Then a
// session answer leads on to binding and a bind answer to the assigned triggers, while any failure
// refuses all the wanted ids. `path` is the caller's own string copy and `step` is passed by
// value, so neither depends on the listener.
void PortalHotKeyService::responded(Step step, const std::string& path, guint32 response, GVariant* results) {
  if (auto it = waiting_.find(path); it != waiting_.end()) {
    const guint subscription = it->second;
    waiting_.erase(it);
    // Unsubscribing frees the listener that called us; nothing of it is read after this.
    g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
  }
  // Only 0 counts as success.
  if (response != 0) {
    Diag::log(std::string("단축키 포털 ") + (step == Step::session ? "세션" : "등록") + " 거절 (응답 " +
              std::to_string(response) + ")");
    refuseAll();
    return;
  }
  if (step == Step::session)
    sessionMade(results);
  else if (g_autoptr(GVariant) list = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})")))
    assign(list, true);
  else
    refuseAll();
}

void PortalHotKeyService::sessionMade(GVariant* results) {
  g_autoptr(GVariant) handle = g_variant_lookup_value(results, "session_handle", nullptr);
  // The interface's first description typed the handle as a string, later ones as an object path.
  if (!handle || !(g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
                   g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH))) {
    refuseAll();
    return;
  }
  // g_variant_get_string reads both accepted types. From here on session_ is not empty, which
  // makes registerHotKey() bind directly.
  session_ = g_variant_get_string(handle, nullptr);
  // The ids may all have been unregistered while the session was being made.
  if (!wanted_.empty()) bind();
}

// With ids 0, 1 and 2 wanted and a list holding 0 and 2, `all` decides about 1: true reports it as
// refused, false leaves it alone.
void PortalHotKeyService::assign(GVariant* shortcuts, bool all) {
  std::map<int, std::string> given;
  GVariantIter iter;
  g_variant_iter_init(&iter, shortcuts);
  const char* name = nullptr;
  GVariant* props = nullptr;
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &name, &props)) {
    // Stays empty when the entry has no description; HotKeys takes an empty trigger for a refusal.
    const char* trigger = "";
    g_variant_lookup(props, "trigger_description", "&s", &trigger);
    if (auto id = idFrom(name)) given[*id] = trigger;
    // The iterator hands over a reference to `props`. The trigger points into it, so it is copied
    // into the map before this release.
    g_variant_unref(props);
  }
  // The bind answer lists what the desktop took; a change lists only what changed.
  const std::vector<int> wanted = wanted_;
  for (int id : wanted) {
    auto it = given.find(id);
    if (it != given.end()) {
      if (onAssigned) onAssigned(id, it->second);
    } else if (all && onAssigned) {
      onAssigned(id, std::nullopt);
    }
  }
}

void PortalHotKeyService::activated(const char* session, const char* shortcutId) {
  if (session_ != session) return;
  const auto id = idFrom(shortcutId);
  // An id that was unregistered may still be bound at the desktop, so its press is dropped here.
  if (id && std::find(wanted_.begin(), wanted_.end(), *id) != wanted_.end() && onPress) onPress(*id);
}

void PortalHotKeyService::refuseAll() {
  // Copied for the same reason as in assign(): the handler may change wanted_ during the loop.
  const std::vector<int> wanted = wanted_;
  for (int id : wanted)
    if (onAssigned) onAssigned(id, std::nullopt);
}

}  // namespace tavi
