#pragma once

#include <gst/gst.h>

#include <memory>

#include "platform/GObjectPtr.h"
#include "platform/Signal.h"

namespace tavi {

// One short sound held in memory (any format GStreamer decodes), played to the default audio
// output. Main thread only; its bus messages arrive on the GLib main loop.
class SoundPipeline {
  struct BytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
  };

 public:
  // The encoded sound, as a file would hold it.
  using Data = std::unique_ptr<GBytes, BytesUnref>;

  // Empty when GStreamer lacks the elements to build the pipeline.
  static std::unique_ptr<SoundPipeline> make(Data data);
  ~SoundPipeline();
  SoundPipeline(const SoundPipeline&) = delete;
  SoundPipeline& operator=(const SoundPipeline&) = delete;

  // Cuts off the sound if it still plays and starts it from the beginning; returns at once.
  // Undecodable data plays nothing.
  void play();

 private:
  SoundPipeline(Data data, GObjectPtr<GstElement> pipeline);

  Data data_;
  GObjectPtr<GstElement> pipeline_;
  GObjectPtr<GstBus> bus_;
  SignalConnection decodedPad_;
  SignalConnection busMessage_;
};

}  // namespace tavi
