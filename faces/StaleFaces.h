#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>

#include "base/Scheduler.h"

namespace tavi {

// Tells the two faces (the tray menu, the control window) that something they show changed. Any
// number of marks in one turn of the main loop bring one redraw of each face, on the next turn,
// from the engine's snapshot and the settings as they then stand.
class StaleFaces {
 public:
  using FaceID = std::size_t;

  // `scheduler` must outlive this.
  explicit StaleFaces(Scheduler& scheduler) : scheduler_(scheduler) {}
  ~StaleFaces();
  StaleFaces(const StaleFaces&) = delete;
  StaleFaces& operator=(const StaleFaces&) = delete;

  // `redraw` runs once after each turn with a mark, until the face leaves.
  FaceID join(std::function<void()> redraw);
  void leave(FaceID id);

  // Something a face shows changed.
  void mark();

 private:
  void redraw();

  Scheduler& scheduler_;
  std::map<FaceID, std::function<void()>> faces_;
  FaceID next_ = 1;
  std::optional<Scheduler::TaskID> pending_;
};

}  // namespace tavi
