/*
 * Keeps the chosen end sound in memory and in the settings, and plays it when a snapshot arrives
 * with an end cue; an unknown stored name falls back to twoTone.
 */
#include "outputs/ChimeSink.h"

#include <string>
#include <utility>

#include "base/SettingsCatalogue.h"

namespace tavi {

ChimeSink::ChimeSink(std::shared_ptr<ChimePlayer> player, SettingsStore& settings)
    : player_(std::move(player)),
      settings_(settings),
      kind_(chimeKindFromRaw(SettingsCatalogue::chime().stored(settings).value.get<std::string>())
                .value_or(ChimeKind::twoTone)) {}

void ChimeSink::setKind(ChimeKind kind) {
  kind_ = kind;
  settings_.set(SettingsCatalogue::chime().key, std::string(rawValue(kind)));
}

void ChimeSink::receive(Snapshot, std::optional<Cue> cue) {
  if (cue && cue->kind == CueKind::end) player_->play(kind_);
}

}  // namespace tavi
