#pragma once

#include "outputs/ChimeKind.h"

namespace tavi {

// Plays an end sound.
class ChimePlayer {
 public:
  virtual ~ChimePlayer() = default;
  // Starts the sound now, cutting off the same sound if it still plays; returns at once.
  virtual void play(ChimeKind kind) = 0;
};

}  // namespace tavi
