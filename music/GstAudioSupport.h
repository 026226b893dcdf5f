#pragma once

#include <gst/gst.h>

#include "platform/GObjectPtr.h"

namespace tavi::gstaudio {

// Initialises GStreamer once and ranks libav's AIFF demuxer above aiffparse, whose preroll hangs
// now and then under load.
void prepare();

// Takes the pipeline to NULL and drops it on a helper thread: tearing down waits for the streaming
// threads, and one stuck in a bad file must not hold the caller.
void retire(GObjectPtr<GstElement> pipeline);

}  // namespace tavi::gstaudio
