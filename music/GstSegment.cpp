/*
 * Plays one file through a GStreamer pipeline as a small state machine. start() builds the
 * pipeline and begin() pauses it, which makes it preroll; handle() then turns bus messages into
 * steps: prerolling, seeking if the start is past frame 0, playing, ended. The messages come from
 * a bus watch on the main loop when playing aloud and from pump() when offline, so both ways share
 * the same steps. Ends are reported through finish(); destroying a segment reports nothing.
 */
#include "music/GstSegment.h"

#include <algorithm>
#include <string>
#include <utility>

#include "music/GstAudioSupport.h"

namespace tavi {

namespace {
GObjectPtr<GstElement> child(GstElement* pipeline, const char* name) {
  return GObjectPtr<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(pipeline), name));
}

// With 44100 Hz and 2 channels the offline text ends in rate=44100,channels=2, so the converter
// and resampler deliver just that. sync=false lets samples through as soon as they are decoded,
// without waiting for the clock.
std::string describe(const std::optional<AudioFormat>& offline) {
  std::string stages =
      "uridecodebin name=decoder caps=audio/x-raw expose-all-streams=false ! audioconvert ! audioresample ! "
      "volume name=volume ! ";
  if (!offline) return stages + "autoaudiosink name=output";
  // A short queue: decoding runs only a little ahead of what is pulled.
  return stages + "appsink name=output sync=false max-buffers=8 caps=audio/x-raw,format=F32LE,layout=interleaved,rate=" +
         std::to_string(offline->sampleRate) + ",channels=" + std::to_string(offline->channels);
}

bool isFakeSink(GstElement* element) {
  GstElementFactory* factory = gst_element_get_factory(element);
  return factory && std::string_view(gst_plugin_feature_get_name(factory)) == "fakesink";
}
}  // namespace

std::unique_ptr<GstSegment> GstSegment::start(const std::filesystem::path& file, std::int64_t startFrame,
                                              int sampleRate, const Options& options, TrackPlayer::Done done) {
  // With fatal errors on, a missing element gives null instead of a partial pipeline.
  auto pipeline = GObjectPtr<GstElement>::adopt(
      gst_parse_launch_full(describe(options.offline).c_str(), nullptr, GST_PARSE_FLAG_FATAL_ERRORS, nullptr));
  g_autofree gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
  if (!pipeline || !uri) return nullptr;
  g_object_set(child(pipeline.get(), "decoder").get(), "uri", uri, nullptr);
  std::unique_ptr<GstSegment> segment(new GstSegment(std::move(pipeline), startFrame, sampleRate, options, std::move(done)));
  segment->begin();
  return segment;
}

GstSegment::GstSegment(GObjectPtr<GstElement> pipeline, std::int64_t startFrame, int sampleRate, const Options& options,
                       TrackPlayer::Done done)
    : pipeline_(std::move(pipeline)),
      output_(child(pipeline_.get(), "output")),
      volume_(child(pipeline_.get(), "volume")),
      bus_(GObjectPtr<GstBus>::adopt(gst_element_get_bus(pipeline_.get()))),
      startFrame_(startFrame),
      sampleRate_(sampleRate),
      options_(options),
      done_(std::move(done)) {
  setVolume(options.volume);
}

// The timer and the bus watch hold a bare `this`, so both must go before the members do.
GstSegment::~GstSegment() {
  stopTimer();
  if (watching_) gst_bus_remove_watch(bus_.get());
  gstaudio::retire(std::move(pipeline_));
}

void GstSegment::begin() {
  if (!options_.offline) {
    gst_bus_add_watch(
        bus_.get(),
        [](GstBus*, GstMessage* message, gpointer self) {
          static_cast<GstSegment*>(self)->handle(message);
          return gboolean{G_SOURCE_CONTINUE};
        },
        this);
    watching_ = true;
    timer_ = g_timeout_add(
        static_cast<guint>(options_.prerollTimeout.count()),
        [](gpointer data) {
          auto* self = static_cast<GstSegment*>(data);
          // The return value below removes this source; with the id cleared here, stopTimer()
          // inside finish() doesn't remove it a second time.
          self->timer_ = 0;
          if (!self->playing()) self->finish(SegmentEnd::fileFailed);
          return gboolean{G_SOURCE_REMOVE};
        },
        this);
  }
  // Prerolls on the streaming threads; a failure arrives on the bus.
  gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
}

void GstSegment::handle(GstMessage* message) {
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
      // The seek flushes the paused pipeline, which prerolls again and posts a second ASYNC_DONE;
      // the stage tells the two apart.
      if (stage_ == Stage::prerolling)
        prerolled();
      else if (stage_ == Stage::seeking)
        startPlaying();
      break;
    case GST_MESSAGE_EOS:
      finish(SegmentEnd::played);
      break;
    // The automatic output is a bin and the error comes from the sink inside it, hence the test
    // for an ancestor.
    case GST_MESSAGE_ERROR:
      // Past the start, a decoding error ends the song early rather than making it unplayable.
      if (gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(output_.get())))
        finish(SegmentEnd::outputFailed);
      else
        finish(stage_ == Stage::playing ? SegmentEnd::played : SegmentEnd::fileFailed);
      break;
    default:
      break;
  }
}

// A seek is only handled once the pipeline has prerolled; flushing and accurate, at the first
// time that falls on or after the start frame (rounding down would let decoders start a frame early).
void GstSegment::prerolled() {
  if (outputRefused()) {
    finish(SegmentEnd::outputFailed);
    return;
  }
  if (startFrame_ <= 0) {
    startPlaying();
    return;
  }
  stage_ = Stage::seeking;
  // Frame 1 at 44100 Hz starts at 22675.7 ns, so this seeks to 22676; playedFrames() rounds that
  // back to frame 1.
  const auto at = static_cast<gint64>(gst_util_uint64_scale_int_ceil(startFrame_, GST_SECOND, sampleRate_));
  if (!gst_element_seek_simple(pipeline_.get(), GST_FORMAT_TIME,
                               static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), at))
    finish(SegmentEnd::fileFailed);
}

void GstSegment::startPlaying() {
  stage_ = Stage::playing;
  stopTimer();
  gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
}

// The first end wins: an error or EOS handled later is ignored. done_ is emptied before it is
// called, so it can't run twice.
void GstSegment::finish(SegmentEnd end) {
  if (stage_ == Stage::ended) return;
  stage_ = Stage::ended;
  stopTimer();
  if (auto done = std::exchange(done_, nullptr)) done(end);
}

// With no usable audio device, the automatic sink settles for a fake one and plays into the void.
bool GstSegment::outputRefused() const {
  if (options_.offline || !GST_IS_BIN(output_.get())) return false;
  bool fake = false;
  GstIterator* children = gst_bin_iterate_elements(GST_BIN(output_.get()));
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
    fake = fake || isFakeSink(GST_ELEMENT(g_value_get_object(&item)));
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(children);
  return fake;
}

void GstSegment::stopTimer() {
  if (timer_) g_source_remove(std::exchange(timer_, 0));
}

void GstSegment::setVolume(float volume) {
  g_object_set(volume_.get(), "volume", static_cast<gdouble>(volume), nullptr);
}

// Empty unless playing. At 44100 Hz a position of 2 s is frame 88200; a segment started at frame
// 44100 has then played 44100. The result is held at 0 or above, should the position lie before
// the start.
std::optional<std::int64_t> GstSegment::playedFrames() const {
  gint64 position = -1;
  if (stage_ != Stage::playing || !gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &position) ||
      position < 0)
    return std::nullopt;
  const auto frame = static_cast<std::int64_t>(gst_util_uint64_scale_int_round(position, sampleRate_, GST_SECOND));
  return std::max<std::int64_t>(0, frame - startFrame_);
}

bool GstSegment::pump(std::chrono::milliseconds timeout) {
  const bool wasPlaying = playing();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const auto wanted = static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
  // Going from prerolling to seeking doesn't change playing(), so the loop waits on with the same
  // deadline.
  while (!ended() && playing() == wasPlaying) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    // The bus takes an unsigned wait, in which a negative rest would become an enormous one, so a
    // passed deadline skips the call. Messages of other types are popped and dropped here.
    GstMessage* message = left.count() > 0 ? gst_bus_timed_pop_filtered(bus_.get(), left.count(), wanted) : nullptr;
    if (!message) break;
    handle(message);
    gst_message_unref(message);
  }
  // As the preroll timer does when playing aloud.
  if (!wasPlaying && !playing()) finish(SegmentEnd::fileFailed);
  return ended() || playing() != wasPlaying;
}

}  // namespace tavi
