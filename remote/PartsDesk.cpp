/*
 * Passes the remote's orders straight to the timer engine or the playlist, and builds the state
 * afresh from both on each call, keeping no copy.
 */
#include "remote/PartsDesk.h"

#include "base/Edition.h"
#include "remote/RemoteState.h"

namespace tavi {

PartsDesk::PartsDesk(TimerEngine& engine, PlaylistController& playlist) : engine_(engine), playlist_(playlist) {}

nlohmann::json PartsDesk::state() const {
  return remoteState(engine_.snap(), {playlist_.enabled(), playlist_.title()}, Edition::current());
}

void PartsDesk::run(const Command& command) { engine_.handle(command); }

void PartsDesk::setMusicOn(bool on) { playlist_.setEnabled(on); }

}  // namespace tavi
