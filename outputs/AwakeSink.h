#pragma once

#include <cstdint>
#include <memory>

#include "outputs/AwakeService.h"
#include "timer/CueSink.h"

namespace tavi {

// Holds the display awake exactly while the timer is shown (run or end phase).
class AwakeSink final : public CueSink {
 public:
  explicit AwakeSink(std::shared_ptr<AwakeService> service);

  void receive(Snapshot snap, std::optional<Cue> cue) override;
  bool held() const { return held_; }

 private:
  std::shared_ptr<AwakeService> service_;
  std::uint32_t id_ = 0;
  bool held_ = false;
};

}  // namespace tavi
