#pragma once

#include <optional>

#include "timer/Cue.h"
#include "timer/Snapshot.h"

namespace tavi {

class CueSink {
 public:
  virtual ~CueSink() = default;
  // Each sink gets its own copy of the snapshot.
  virtual void receive(Snapshot snap, std::optional<Cue> cue) = 0;
};

}  // namespace tavi
