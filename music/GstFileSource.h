#pragma once

#include <memory>
#include <optional>

#include "base/Scheduler.h"
#include "base/SettingsStore.h"
#include "music/AudioFormat.h"
#include "music/FileSource.h"

namespace tavi {

// The folder player with its GStreamer pieces. `offline` (tests only) renders into memory in that
// format instead of playing to the default audio output. Main thread, with the GLib main loop.
std::shared_ptr<FileSource> makeFileSource(SettingsStore& settings, std::shared_ptr<Scheduler> scheduler,
                                           std::optional<AudioFormat> offline = std::nullopt);

}  // namespace tavi
