#include "platform/SleepWatcher.h"

namespace tavi {
namespace {

// A connection of our own rather than GIO's shared one: that one ends the process when the bus
// goes away, and a restarted system bus must not take the timer down with it.
GObjectPtr<GDBusConnection> connectSystemBus() {
  g_autofree char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
  if (!address) return {};
  return GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
      address,
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
}

}  // namespace

SleepWatcher::SleepWatcher() : systemBus_(connectSystemBus()) {
  if (!systemBus_) return;
  // Naming the sender makes GIO deliver only what the current owner of logind's name sent, so
  // no other program on the bus can fake a wake.
  subscription_ = g_dbus_connection_signal_subscribe(
      systemBus_.get(), "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
      "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &SleepWatcher::prepareForSleep, this, nullptr);
}

SleepWatcher::~SleepWatcher() {
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(systemBus_.get(), subscription_);
}

void SleepWatcher::prepareForSleep(GDBusConnection*, const char*, const char*, const char*, const char*,
                                   GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean sleeping = TRUE;
  g_variant_get(parameters, "(b)", &sleeping);
  auto* watcher = static_cast<SleepWatcher*>(self);
  if (!sleeping && watcher->onWake) watcher->onWake();
}

}  // namespace tavi
