/*
 * Keeps at most one segment at a time and maps the player's calls onto it. play() drops the old
 * segment, then starts a new one with the current volume. Offline, renderOffline() drives the
 * segment itself: it pumps the bus until the segment plays, then pulls decoded samples and carries
 * any surplus over to the next call.
 */
#include "music/GstTrackPlayer.h"

#include <gst/app/gstappsink.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "music/GstAudioSupport.h"

namespace tavi {

GstTrackPlayer::GstTrackPlayer(std::optional<AudioFormat> offline, std::chrono::milliseconds timeout)
    : offline_(offline), timeout_(timeout) {
  gstaudio::prepare();
}

GstTrackPlayer::~GstTrackPlayer() = default;

void GstTrackPlayer::play(const std::filesystem::path& file, std::int64_t startFrame, double sampleRate, Done done) {
  // The old segment goes without a report, and its surplus samples must not lead the new one.
  stop();
  started_ = true;
  if (!offline_ && !monitor_)
    monitor_ = std::make_unique<GstOutputMonitor>([this] {
      if (onOutputChanged) onOutputChanged();
    });
  // The volume set so far goes along, as each segment has its own volume element. When this gives
  // nothing, `done` runs before play() returns.
  segment_ = GstSegment::start(file, startFrame, static_cast<int>(std::lround(sampleRate)),
                               {offline_, timeout_, volume_}, done);
  // Without the elements to build a pipeline there is no output to play on.
  if (!segment_) done(SegmentEnd::outputFailed);
}

void GstTrackPlayer::stop() {
  segment_.reset();
  leftover_.clear();
}

void GstTrackPlayer::setVolume(float volume) {
  volume_ = volume;
  if (segment_) segment_->setVolume(volume);
}

std::optional<std::int64_t> GstTrackPlayer::playedFrames() const {
  return segment_ ? segment_->playedFrames() : std::nullopt;
}

std::optional<std::vector<float>> GstTrackPlayer::renderOffline(std::uint32_t frames) {
  // started_ stays set after stop(), so a stopped player renders silence rather than nothing.
  if (!offline_ || !started_) return std::nullopt;
  // Samples, not frames: 512 stereo frames are 1024 floats. If a buffer then brings 1500, 1024 are
  // returned and 476 wait in leftover_ for the next call.
  const std::size_t wanted = static_cast<std::size_t>(frames) * static_cast<std::size_t>(offline_->channels);
  std::vector<float> out;
  out.reserve(wanted);
  const auto kept = static_cast<std::ptrdiff_t>(std::min(leftover_.size(), wanted));
  out.insert(out.end(), leftover_.begin(), leftover_.begin() + kept);
  leftover_.erase(leftover_.begin(), leftover_.begin() + kept);
  while (out.size() < wanted && segment_ && !segment_->ended()) {
    if (!segment_->playing()) {
      // A segment that won't start in time is ended inside pump(), which also ends this loop.
      segment_->pump(timeout_);
      continue;
    }
    if (GstSample* sample = gst_app_sink_try_pull_sample(
            segment_->sink(), std::chrono::duration_cast<std::chrono::nanoseconds>(timeout_).count())) {
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      GstMapInfo map;
      if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto* samples = reinterpret_cast<const float*>(map.data);
        const std::size_t count = map.size / sizeof(float);
        const std::size_t taken = std::min(count, wanted - out.size());
        out.insert(out.end(), samples, samples + taken);
        leftover_.insert(leftover_.end(), samples + taken, samples + count);
        gst_buffer_unmap(buffer, &map);
      }
      gst_sample_unref(sample);
      continue;
    }
    // No data: the stream ended or failed, which the bus tells; silence there means it stalled.
    if (!segment_->pump(timeout_)) return std::nullopt;
  }
  // Where no segment plays, the output is silent.
  out.resize(wanted, 0.0f);
  return out;
}

}  // namespace tavi
