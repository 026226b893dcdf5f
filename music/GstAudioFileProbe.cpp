#include "music/GstAudioFileProbe.h"

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "music/GstAudioSupport.h"
#include "platform/GObjectPtr.h"
#include "platform/Signal.h"

namespace tavi {

namespace {
namespace fs = std::filesystem;

// Non-audio streams are not exposed, so the sink only ever gets a decoded audio stream.
constexpr const char* description =
    "filesrc name=source ! decodebin name=decoder caps=audio/x-raw expose-all-streams=false ! fakesink name=sink";
constexpr const char* noAudio = "tavi-no-audio";

// The caller's side of a probe: it holds `done`, on the main thread; the workers see it weakly.
struct Request {
  AudioFileProbe::Done done;
};

struct Job {
  std::vector<fs::path> files;
  AudioFileProbe::Results results;
  std::atomic<std::size_t> next = 0;
  std::atomic<std::size_t> remaining;
  std::weak_ptr<Request> request;
  std::chrono::milliseconds timeout;
};

GObjectPtr<GstElement> child(GstElement* pipeline, const char* name) {
  return GObjectPtr<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(pipeline), name));
}

void deliver(std::shared_ptr<Job> job) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        auto& job = *static_cast<std::shared_ptr<Job>*>(data);
        // Held for the call: the caller may drop its ticket while it handles the answer.
        if (auto request = job->request.lock()) request->done(std::move(job->results));
        return gboolean{G_SOURCE_REMOVE};
      },
      new std::shared_ptr<Job>(std::move(job)), [](gpointer data) { delete static_cast<std::shared_ptr<Job>*>(data); });
}

void work(const std::shared_ptr<Job>& job) {
  for (std::size_t i; (i = job->next++) < job->files.size();) {
    if (job->request.expired()) return;
    job->results[i] = GstAudioFileProbe::open(job->files[i], job->timeout);
    if (--job->remaining == 0) deliver(job);
  }
}

// Opening a file takes a few milliseconds of processor time, some of it waiting on the disk and
// on the decoder's threads: a few more workers than cores keep the cores busy.
std::size_t workersFor(std::size_t files) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min(files, std::clamp<std::size_t>(2 * cores, 2, 8));
}

std::optional<std::string> titleIn(GstMessage* message) {
  GstTagList* tags = nullptr;
  gst_message_parse_tag(message, &tags);
  gchar* title = nullptr;
  std::optional<std::string> found;
  if (gst_tag_list_get_string(tags, GST_TAG_TITLE, &title)) found = title;
  g_free(title);
  gst_tag_list_unref(tags);
  return found;
}

// The decoded length and rate, once the sink has prerolled.
std::optional<AudioFileInfo> measure(GstElement* pipeline, GstElement* sink) {
  gint64 duration = -1;
  if (!gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) || duration <= 0) return std::nullopt;
  auto pad = GObjectPtr<GstPad>::adopt(gst_element_get_static_pad(sink, "sink"));
  GstCaps* caps = gst_pad_get_current_caps(pad.get());
  if (!caps) return std::nullopt;
  int rate = 0;
  gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
  gst_caps_unref(caps);
  if (rate <= 0) return std::nullopt;
  const auto frames = static_cast<std::int64_t>(gst_util_uint64_scale_int_round(duration, rate, GST_SECOND));
  if (frames <= 0) return std::nullopt;
  return AudioFileInfo{frames, static_cast<double>(rate), std::nullopt};
}

// Waits for the preroll, keeping the first title tag seen on the way.
std::optional<AudioFileInfo> preroll(GstElement* pipeline, GstElement* sink, std::chrono::milliseconds timeout) {
  auto bus = GObjectPtr<GstBus>::adopt(gst_element_get_bus(pipeline));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<std::string> title;
  const auto wanted = static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_TAG |
                                                  GST_MESSAGE_APPLICATION);
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    GstMessage* message = gst_bus_timed_pop_filtered(bus.get(), left.count(), wanted);
    if (!message) return std::nullopt;
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_TAG && !title) title = titleIn(message);
    gst_message_unref(message);
    if (type == GST_MESSAGE_ASYNC_DONE) break;
    if (type != GST_MESSAGE_TAG) return std::nullopt;
  }
  // Tags that came with the first buffer are queued by now.
  while (GstMessage* message = gst_bus_pop_filtered(bus.get(), GST_MESSAGE_TAG)) {
    if (!title) title = titleIn(message);
    gst_message_unref(message);
  }
  std::optional<AudioFileInfo> info = measure(pipeline, sink);
  if (info) info->title = std::move(title);
  return info;
}
}  // namespace

GstAudioFileProbe::GstAudioFileProbe(std::chrono::milliseconds timeout) : timeout_(timeout) { gstaudio::prepare(); }

AudioFileProbe::Ticket GstAudioFileProbe::probe(std::vector<fs::path> files, Done done) {
  auto request = std::make_shared<Request>(Request{std::move(done)});
  auto job = std::make_shared<Job>();
  job->results.resize(files.size());
  job->remaining = files.size();
  job->files = std::move(files);
  job->request = request;
  job->timeout = timeout_;
  if (job->files.empty()) deliver(job);
  for (std::size_t i = workersFor(job->files.size()); i > 0; --i) std::thread([job] { work(job); }).detach();
  return request;
}

std::optional<AudioFileInfo> GstAudioFileProbe::open(const fs::path& file, std::chrono::milliseconds timeout) {
  // A named pipe or a device would block the source's open for ever; a folder is no song.
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  auto pipeline =
      GObjectPtr<GstElement>::adopt(gst_parse_launch_full(description, nullptr, GST_PARSE_FLAG_FATAL_ERRORS, nullptr));
  if (!pipeline) return std::nullopt;
  g_object_set(child(pipeline.get(), "source").get(), "location", file.c_str(), nullptr);
  auto sink = child(pipeline.get(), "sink");
  // Without an audio stream the sink would wait for a preroll until the timeout.
  SignalConnection noMorePads =
      connectSignal(child(pipeline.get(), "decoder").get(), "no-more-pads", [sink = sink.get()](GstElement*) {
        auto pad = GObjectPtr<GstPad>::adopt(gst_element_get_static_pad(sink, "sink"));
        if (!gst_pad_is_linked(pad.get()))
          gst_element_post_message(sink, gst_message_new_application(GST_OBJECT(sink), gst_structure_new_empty(noAudio)));
      });
  std::optional<AudioFileInfo> info;
  if (gst_element_set_state(pipeline.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE)
    info = preroll(pipeline.get(), sink.get(), timeout);
  noMorePads.disconnect();
  gstaudio::retire(std::move(pipeline));
  return info;
}

}  // namespace tavi
