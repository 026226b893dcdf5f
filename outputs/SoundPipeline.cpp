#include "outputs/SoundPipeline.h"

#include <gio/gio.h>

#include <utility>

namespace tavi {

namespace {
// The decoder and the converter are linked by hand: the decoder's output pad only appears once it
// has seen the data, anew on every start.
constexpr const char* description =
    "giostreamsrc name=source ! decodebin name=decoder "
    "audioconvert name=converter ! audioresample ! autoaudiosink";

GObjectPtr<GstElement> child(GstElement* pipeline, const char* name) {
  return GObjectPtr<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(pipeline), name));
}
}  // namespace

std::unique_ptr<SoundPipeline> SoundPipeline::make(Data data) {
  g_autoptr(GError) error = nullptr;
  auto pipeline = GObjectPtr<GstElement>::adopt(
      gst_parse_launch_full(description, nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error));
  if (!pipeline) return nullptr;
  return std::unique_ptr<SoundPipeline>(new SoundPipeline(std::move(data), std::move(pipeline)));
}

SoundPipeline::SoundPipeline(Data data, GObjectPtr<GstElement> pipeline)
    : data_(std::move(data)),
      pipeline_(std::move(pipeline)),
      bus_(GObjectPtr<GstBus>::adopt(gst_element_get_bus(pipeline_.get()))) {
  auto converter = child(pipeline_.get(), "converter");
  auto converterInput = GObjectPtr<GstPad>::adopt(gst_element_get_static_pad(converter.get(), "sink"));
  // Runs on a streaming thread; a second output (not sound) finds the input taken or unfit.
  decodedPad_ = connectSignal(child(pipeline_.get(), "decoder").get(), "pad-added",
                              [input = std::move(converterInput)](GstElement*, GstPad* pad) {
                                if (!gst_pad_is_linked(input.get())) gst_pad_link(pad, input.get());
                              });
  gst_bus_add_signal_watch(bus_.get());
  // Back to NULL once done, so an idle sound holds no audio stream open; an error is dropped silently.
  busMessage_ = connectSignal(bus_.get(), "message", [pipeline = pipeline_.get()](GstBus*, GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) & (GST_MESSAGE_EOS | GST_MESSAGE_ERROR))
      gst_element_set_state(pipeline, GST_STATE_NULL);
  });
}

SoundPipeline::~SoundPipeline() {
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  gst_bus_remove_signal_watch(bus_.get());
}

void SoundPipeline::play() {
  // Going to NULL stops the sound at once and drops the bus's pending messages, so a stale
  // end-of-stream cannot stop the new start.
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  // The source reads its stream to the end, so every start gets a fresh one over the same bytes.
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(data_.get()));
  g_object_set(child(pipeline_.get(), "source").get(), "stream", stream.get(), nullptr);
  gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
}

}  // namespace tavi
