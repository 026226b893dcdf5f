/*
 * Builds the folder player from a GStreamer file probe with its default timeout and a track player
 * that either sounds or renders into memory, as `offline` says.
 */
#include "music/GstFileSource.h"

#include <utility>

#include "music/GstAudioFileProbe.h"
#include "music/GstTrackPlayer.h"

namespace tavi {

std::shared_ptr<FileSource> makeFileSource(SettingsStore& settings, std::shared_ptr<Scheduler> scheduler,
                                           std::optional<AudioFormat> offline) {
  return FileSource::create(settings, std::move(scheduler), std::make_shared<GstAudioFileProbe>(),
                            std::make_shared<GstTrackPlayer>(offline));
}

}  // namespace tavi
