#include "outputs/AwakeSink.h"

#include "base/Edition.h"

namespace tavi {

AwakeSink::AwakeSink(std::shared_ptr<AwakeService> service) : service_(std::move(service)) {}

void AwakeSink::receive(Snapshot snap, std::optional<Cue>) {
  // A refused hold leaves held_ false, so the next snapshot tries again.
  if (snap.wantsAwake() && !held_) {
    if (auto id = service_->hold(Edition::current().awakeName())) {
      id_ = *id;
      held_ = true;
    }
  } else if (snap.wantsAwake()) {
    service_->keep(id_, Edition::current().awakeName());
  } else if (held_) {
    service_->release(id_);
    held_ = false;
  }
}

}  // namespace tavi
