#pragma once

#include <memory>

#include "base/Scheduler.h"
#include "music/PlaylistController.h"

namespace tavi {

// Runs the playlist controller's periodic step every 0.25 s while it has work (the music plays,
// fades or waits for its back end) and rests otherwise, so an idle application is not woken four
// times a second; the controller wakes it again when work comes back.
class MusicTicker {
 public:
  static constexpr double interval = 0.25;

  MusicTicker(Scheduler& scheduler, std::shared_ptr<PlaylistController> controller);
  ~MusicTicker();
  MusicTicker(const MusicTicker&) = delete;
  MusicTicker& operator=(const MusicTicker&) = delete;

  bool ticking() const { return task_ != 0; }

 private:
  void wake();
  void step();

  Scheduler& scheduler_;
  std::shared_ptr<PlaylistController> controller_;
  Scheduler::TaskID task_ = 0;
};

}  // namespace tavi
