/*
 * Sets up GStreamer for the music code and takes finished pipelines apart off the caller's thread.
 * prepare() does its work once per process and belongs before pipelines are built; retire() hands
 * a pipeline to tearDown() on a GLib thread pool.
 */
#include "music/GstAudioSupport.h"

#include <mutex>

namespace tavi::gstaudio {

namespace {
void raiseAbove(const char* preferred, const char* other) {
  GstRegistry* registry = gst_registry_get();
  auto first = GObjectPtr<GstPluginFeature>::adopt(gst_registry_lookup_feature(registry, preferred));
  auto second = GObjectPtr<GstPluginFeature>::adopt(gst_registry_lookup_feature(registry, other));
  if (!first || !second) return;
  // One above the other is enough: if that one has 256, the preferred one gets 257, and a rank
  // already that high stays.
  const guint rank = gst_plugin_feature_get_rank(second.get()) + 1;
  if (gst_plugin_feature_get_rank(first.get()) < rank) gst_plugin_feature_set_rank(first.get(), rank);
}

void tearDown(gpointer pipeline, gpointer) {
  gst_element_set_state(GST_ELEMENT(pipeline), GST_STATE_NULL);
  // Drops the reference that retire() added for the pool.
  gst_object_unref(pipeline);
}
}  // namespace

void prepare() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    raiseAbove("avdemux_aiff", "aiffparse");
  });
}

void retire(GObjectPtr<GstElement> pipeline) {
  if (!pipeline) return;
  // Unlimited and shared with GLib's other pools: a stuck teardown costs one thread, not the rest.
  static GThreadPool* pool = g_thread_pool_new(&tearDown, nullptr, -1, FALSE, nullptr);
  g_thread_pool_push(pool, gst_object_ref(pipeline.get()), nullptr);
}

}  // namespace tavi::gstaudio
