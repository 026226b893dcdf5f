#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "timer/CueSink.h"

namespace tavi {

// A sink that only tells someone that the timer published something.
class CallbackSink final : public CueSink {
 public:
  explicit CallbackSink(std::function<void()> onPublish) : onPublish_(std::move(onPublish)) {}
  void receive(Snapshot, std::optional<Cue>) override {
    if (onPublish_) onPublish_();
  }

 private:
  std::function<void()> onPublish_;
};

}  // namespace tavi
