#pragma once

#include <gst/gst.h>

#include <functional>

#include "platform/GObjectPtr.h"

namespace tavi {

// Tells when the default audio output changes or an output goes away, from GStreamer's device
// monitor of audio sinks. Main thread only.
class GstOutputMonitor {
 public:
  // `onChange` runs on the main loop, once for a burst of changes.
  explicit GstOutputMonitor(std::function<void()> onChange);
  ~GstOutputMonitor();
  GstOutputMonitor(const GstOutputMonitor&) = delete;
  GstOutputMonitor& operator=(const GstOutputMonitor&) = delete;

 private:
  static gboolean message(GstBus* bus, GstMessage* message, gpointer self);

  std::function<void()> onChange_;
  GObjectPtr<GstDeviceMonitor> monitor_;
  GObjectPtr<GstBus> bus_;
  bool running_ = false;
  guint settle_ = 0;
};

}  // namespace tavi
