#include "platform/ClockChangeWatcher.h"

#include <glib-unix.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tavi {

ClockChangeWatcher::ClockChangeWatcher(std::chrono::milliseconds horizon)
    : horizon_(horizon), fd_(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
  if (fd_ < 0) return;
  arm();
  source_ = g_unix_fd_add(fd_, G_IO_IN, &ClockChangeWatcher::readable, this);
}

ClockChangeWatcher::~ClockChangeWatcher() {
  if (source_ != 0) g_source_remove(source_);
  if (fd_ >= 0) close(fd_);
}

void ClockChangeWatcher::arm() {
  // Cancelling on a clock change only works for an absolute time on the real-time clock.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const auto ahead = std::chrono::duration_cast<std::chrono::nanoseconds>(horizon_).count() + now.tv_nsec;
  itimerspec alarm{};
  alarm.it_value.tv_sec = now.tv_sec + static_cast<time_t>(ahead / 1'000'000'000);
  alarm.it_value.tv_nsec = static_cast<long>(ahead % 1'000'000'000);
  timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &alarm, nullptr);
}

gboolean ClockChangeWatcher::readable(int fd, GIOCondition, gpointer self) {
  auto* watcher = static_cast<ClockChangeWatcher*>(self);
  std::uint64_t expirations = 0;
  const ssize_t got = read(fd, &expirations, sizeof expirations);
  if (got < 0 && errno != ECANCELED) return G_SOURCE_CONTINUE;
  // Set again from the present: after a change the old time may be near, after the (unlikely)
  // expiry it is gone.
  watcher->arm();
  if (got < 0 && watcher->onChange) watcher->onChange();
  return G_SOURCE_CONTINUE;
}

}  // namespace tavi
