#pragma once

#include <memory>
#include <optional>

#include "base/SettingsStore.h"
#include "outputs/ChimeKind.h"
#include "outputs/ChimePlayer.h"
#include "timer/CueSink.h"

namespace tavi {

// Plays the chosen end sound when a practice ends. The choice lives in the settings ("chime").
class ChimeSink final : public CueSink {
 public:
  // `settings` must outlive the sink.
  ChimeSink(std::shared_ptr<ChimePlayer> player, SettingsStore& settings);

  ChimeKind kind() const { return kind_; }
  // Stored at once, so the choice survives a restart.
  void setKind(ChimeKind kind);

  void receive(Snapshot snap, std::optional<Cue> cue) override;

 private:
  std::shared_ptr<ChimePlayer> player_;
  SettingsStore& settings_;
  ChimeKind kind_;
};

}  // namespace tavi
