#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace tavi {

// Reports the wall clock being set (by hand, by NTP stepping it, by a time zone tool...): a
// timer on the real-time clock armed with TFD_TIMER_CANCEL_ON_SET, which the kernel cancels on
// every such change. Watched on the GLib main loop.
class ClockChangeWatcher {
 public:
  // The timer is set `horizon` ahead, far enough never to expire in practice.
  explicit ClockChangeWatcher(std::chrono::milliseconds horizon = std::chrono::hours(24 * 365 * 100));
  ~ClockChangeWatcher();
  ClockChangeWatcher(const ClockChangeWatcher&) = delete;
  ClockChangeWatcher& operator=(const ClockChangeWatcher&) = delete;

  std::function<void()> onChange;

 private:
  static gboolean readable(int fd, GIOCondition, gpointer self);
  void arm();

  std::chrono::milliseconds horizon_;
  int fd_ = -1;
  guint source_ = 0;
};

}  // namespace tavi
