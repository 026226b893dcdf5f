#pragma once

#include <map>
#include <memory>

#include "outputs/ChimePlayer.h"
#include "outputs/SoundPipeline.h"

namespace tavi {

// Plays the end sounds through GStreamer: "glass" and "tink" are the freedesktop sound theme's
// "complete" and "message", "twoTone" is the synthesized chime. Main thread only, with a running
// GLib main loop.
class SystemChimePlayer final : public ChimePlayer {
 public:
  SystemChimePlayer();

  void play(ChimeKind kind) override;

 private:
  // Each sound is made on its first play and kept; one that cannot be made stays absent (null).
  std::map<ChimeKind, std::unique_ptr<SoundPipeline>> sounds_;
};

}  // namespace tavi
