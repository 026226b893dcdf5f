/*
 * Restores the chosen end sound from the settings, stores each new choice, and plays it when an
 * end cue arrives.
 */
#include "outputs/ChimeSink.h"

#include <string>
#include <utility>

namespace tavi {

namespace {
constexpr std::string_view settingsKey = "chime";
}  // namespace

// A missing and an unknown stored value both fall back to twoTone.
ChimeSink::ChimeSink(std::shared_ptr<ChimePlayer> player, SettingsStore& settings)
    : player_(std::move(player)),
      settings_(settings),
      kind_(chimeKindFromRaw(settings.string(settingsKey).value_or(""))
                .value_or(ChimeKind::twoTone)) {}

void ChimeSink::setKind(ChimeKind kind) {
  kind_ = kind;
  settings_.set(settingsKey, std::string(rawValue(kind)));
}

void ChimeSink::receive(Snapshot, std::optional<Cue> cue) {
  if (cue && cue->kind == CueKind::end) player_->play(kind_);
}

}  // namespace tavi
