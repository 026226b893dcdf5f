#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "music/AudioFormat.h"
#include "music/TrackPlayer.h"
#include "platform/GObjectPtr.h"

namespace tavi {

// One file played from a frame to its end by its own pipeline: decode, convert, resample, volume,
// and the default audio output or, offline, an app sink. It prerolls, seeks once prerolled,
// plays, and reports its end once. Main thread only.
class GstSegment {
 public:
  struct Options {
    // Offline: rendered samples in this format, pulled from sink(); bus messages are handled by
    // pump() instead of the main loop.
    std::optional<AudioFormat> offline;
    // A file that has not started playing by then counts as one that does not open.
    std::chrono::milliseconds prerollTimeout;
    float volume = 1;
  };

  // Empty when GStreamer lacks the elements to build the pipeline.
  static std::unique_ptr<GstSegment> start(const std::filesystem::path& file, std::int64_t startFrame, int sampleRate,
                                           const Options& options, TrackPlayer::Done done);
  ~GstSegment();
  GstSegment(const GstSegment&) = delete;
  GstSegment& operator=(const GstSegment&) = delete;

  void setVolume(float volume);
  std::optional<std::int64_t> playedFrames() const;
  bool playing() const { return stage_ == Stage::playing; }
  bool ended() const { return stage_ == Stage::ended; }

  // Offline: handles bus messages until the segment starts playing or ends, or `timeout` passes
  // (which ends a segment that has not started); true when it started or ended.
  bool pump(std::chrono::milliseconds timeout);
  GstAppSink* sink() const { return GST_APP_SINK(output_.get()); }

 private:
  enum class Stage { prerolling, seeking, playing, ended };

  GstSegment(GObjectPtr<GstElement> pipeline, std::int64_t startFrame, int sampleRate, const Options& options,
             TrackPlayer::Done done);
  void begin();
  void handle(GstMessage* message);
  void prerolled();
  void startPlaying();
  void finish(SegmentEnd end);
  bool outputRefused() const;
  void stopTimer();

  GObjectPtr<GstElement> pipeline_;
  GObjectPtr<GstElement> output_;
  GObjectPtr<GstElement> volume_;
  GObjectPtr<GstBus> bus_;
  std::int64_t startFrame_;
  int sampleRate_;
  Options options_;
  TrackPlayer::Done done_;
  Stage stage_ = Stage::prerolling;
  bool watching_ = false;
  guint timer_ = 0;
};

}  // namespace tavi
