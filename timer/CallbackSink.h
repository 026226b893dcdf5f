#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "timer/CueSink.h"

namespace tavi {

// Hands every published state to a function: for parts that only need to hear that something
// happened.
class CallbackSink final : public CueSink {
 public:
  using Callback = std::function<void(const Snapshot&, const std::optional<Cue>&)>;
  explicit CallbackSink(Callback callback) : callback_(std::move(callback)) {}

  void receive(Snapshot snap, std::optional<Cue> cue) override { callback_(snap, cue); }

 private:
  Callback callback_;
};

}  // namespace tavi
