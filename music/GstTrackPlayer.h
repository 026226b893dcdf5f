#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "music/AudioFormat.h"
#include "music/GstOutputMonitor.h"
#include "music/GstSegment.h"
#include "music/TrackPlayer.h"

namespace tavi {

// Plays segments through GStreamer, one pipeline per segment, to the default audio output, or
// offline into memory for tests. Main thread only, with the GLib main loop running.
class GstTrackPlayer final : public TrackPlayer {
 public:
  static constexpr std::chrono::milliseconds defaultTimeout{5000};

  // With `offline`, nothing sounds: renderOffline() pulls the audio as fast as it decodes.
  // `timeout` bounds a segment's start and, offline, the wait for decoded data.
  explicit GstTrackPlayer(std::optional<AudioFormat> offline = std::nullopt,
                          std::chrono::milliseconds timeout = defaultTimeout);
  ~GstTrackPlayer() override;

  void play(const std::filesystem::path& file, std::int64_t startFrame, double sampleRate, Done done) override;
  void stop() override;
  void setVolume(float volume) override;
  std::optional<std::int64_t> playedFrames() const override;
  std::optional<std::vector<float>> renderOffline(std::uint32_t frames) override;

 private:
  void pull(std::vector<float>& out, std::size_t wanted);

  std::optional<AudioFormat> offline_;
  std::chrono::milliseconds timeout_;
  float volume_ = 1;
  std::unique_ptr<GstSegment> segment_;
  // Made on the first play, as the output is first used then.
  std::unique_ptr<GstOutputMonitor> monitor_;
  bool started_ = false;
  // Offline: samples pulled beyond what the last render asked for.
  std::vector<float> leftover_;
};

}  // namespace tavi
