#include "faces/StaleFaces.h"

#include <utility>
#include <vector>

namespace tavi {

StaleFaces::~StaleFaces() {
  if (pending_) scheduler_.cancel(*pending_);
}

StaleFaces::FaceID StaleFaces::join(std::function<void()> redraw) {
  const FaceID id = next_++;
  faces_.emplace(id, std::move(redraw));
  return id;
}

void StaleFaces::leave(FaceID id) { faces_.erase(id); }

void StaleFaces::mark() {
  if (!pending_) pending_ = scheduler_.after(0, [this] { redraw(); });
}

void StaleFaces::redraw() {
  pending_.reset();
  // A redraw may mark again (a face that changes what the other shows), or make a face leave.
  std::vector<FaceID> ids;
  for (const auto& [id, face] : faces_) ids.push_back(id);
  for (FaceID id : ids)
    if (const auto face = faces_.find(id); face != faces_.end()) face->second();
}

}  // namespace tavi
