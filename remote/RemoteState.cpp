/*
 * Builds the phone's JSON view of a snapshot, leaving absent values out instead of sending null.
 */
#include "remote/RemoteState.h"

#include "timer/ClockText.h"

namespace tavi {

nlohmann::json remoteState(const Snapshot& snap, const RemoteMusic& music, const Edition& edition,
                           const Calendar& calendar) {
  nlohmann::json state = {{"phase", std::string(rawValue(snap.phase))}, {"remain", snap.remain}};
  if (snap.phase != Phase::hidden && snap.end) state["end"] = formatClockDisplay(*snap.end, calendar);
  if (snap.label) state["label"] = *snap.label;
  // Set before the title, since this assignment replaces the whole music object.
  state["music"] = {{"on", music.on}};
  if (music.title) state["music"]["title"] = *music.title;
  state["edition"] = std::string(edition.rawValue());
  return state;
}

}  // namespace tavi
