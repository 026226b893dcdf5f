#include "music/MusicTicker.h"

#include <utility>

namespace tavi {

MusicTicker::MusicTicker(Scheduler& scheduler, std::shared_ptr<PlaylistController> controller)
    : scheduler_(scheduler), controller_(std::move(controller)) {
  controller_->onBusy = [this] { wake(); };
  // The stored link began loading when the controller was made, before anyone listened.
  if (controller_->needsUpdate()) wake();
}

MusicTicker::~MusicTicker() {
  controller_->onBusy = nullptr;
  if (task_) scheduler_.cancel(task_);
}

void MusicTicker::wake() {
  if (!task_) task_ = scheduler_.after(interval, [this] { step(); });
}

void MusicTicker::step() {
  task_ = 0;
  controller_->update();
  // update() may itself have woken us (a reload that starts a new wait).
  if (!task_ && controller_->needsUpdate()) wake();
}

}  // namespace tavi
