#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "timer/CueSink.h"

namespace tavi::test {

// Keeps every publication it receives, in order.
class RecordingSink final : public CueSink {
 public:
  void receive(Snapshot snap, std::optional<Cue> cue) override {
    received.emplace_back(std::move(snap), cue);
  }
  std::vector<std::pair<Snapshot, std::optional<Cue>>> received;
};

}  // namespace tavi::test
