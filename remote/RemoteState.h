#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Edition.h"
#include "timer/Calendar.h"
#include "timer/Snapshot.h"

namespace tavi {

// The music as a phone shows it.
struct RemoteMusic {
  bool on = false;
  std::optional<std::string> title;
};

// What a phone shows, as the capsule shows it: {"phase", "remain", "end" (not while hidden),
// "label" (when there is one), "music": {"on", "title" (when there is one)}, "edition"}.
nlohmann::json remoteState(const Snapshot& snap, const RemoteMusic& music, const Edition& edition,
                           const Calendar& calendar = Calendar::current());

}  // namespace tavi
