#pragma once

#include <vector>

#include "outputs/ChimePlayer.h"

namespace tavi::test {

// Records the sounds it is asked to play.
class FakeChimePlayer final : public ChimePlayer {
 public:
  void play(ChimeKind kind) override { played.push_back(kind); }
  std::vector<ChimeKind> played;
};

}  // namespace tavi::test
