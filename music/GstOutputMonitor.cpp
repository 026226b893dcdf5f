#include "music/GstOutputMonitor.h"

#include <utility>

namespace tavi {

namespace {
// A new default output changes two devices (the old one and the new one) at once.
constexpr guint settleMilliseconds = 100;
}  // namespace

GstOutputMonitor::GstOutputMonitor(std::function<void()> onChange)
    : onChange_(std::move(onChange)),
      monitor_(GObjectPtr<GstDeviceMonitor>::adopt(gst_device_monitor_new())),
      bus_(GObjectPtr<GstBus>::adopt(gst_device_monitor_get_bus(monitor_.get()))) {
  gst_device_monitor_add_filter(monitor_.get(), "Audio/Sink", nullptr);
  gst_bus_add_watch(bus_.get(), &GstOutputMonitor::message, this);
  running_ = gst_device_monitor_start(monitor_.get());
}

GstOutputMonitor::~GstOutputMonitor() {
  if (settle_) g_source_remove(settle_);
  gst_bus_remove_watch(bus_.get());
  if (running_) gst_device_monitor_stop(monitor_.get());
}

// Added devices are left out: the monitor announces every present device when it starts, and a
// new device that becomes the default also shows up as a change.
gboolean GstOutputMonitor::message(GstBus*, GstMessage* message, gpointer data) {
  auto* self = static_cast<GstOutputMonitor*>(data);
  const GstMessageType type = GST_MESSAGE_TYPE(message);
  if ((type == GST_MESSAGE_DEVICE_CHANGED || type == GST_MESSAGE_DEVICE_REMOVED) && !self->settle_)
    self->settle_ = g_timeout_add(
        settleMilliseconds,
        [](gpointer data) {
          auto* self = static_cast<GstOutputMonitor*>(data);
          self->settle_ = 0;
          if (self->onChange_) self->onChange_();
          return gboolean{G_SOURCE_REMOVE};
        },
        self);
  return G_SOURCE_CONTINUE;
}

}  // namespace tavi
