#pragma once

#include <gio/gio.h>

#include <functional>

#include "platform/GObjectPtr.h"

namespace tavi {

// Reports the machine waking from sleep, as logind announces it on the system bus. Without a
// system bus there are simply no wake events.
class SleepWatcher {
 public:
  SleepWatcher();
  ~SleepWatcher();
  SleepWatcher(const SleepWatcher&) = delete;
  SleepWatcher& operator=(const SleepWatcher&) = delete;

  std::function<void()> onWake;

 private:
  static void prepareForSleep(GDBusConnection*, const char* sender, const char* path, const char* interface,
                              const char* signal, GVariant* parameters, gpointer self);

  GObjectPtr<GDBusConnection> systemBus_;
  guint subscription_ = 0;
};

}  // namespace tavi
