#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavi {

// A practice started from a page (the control window, the phone remote), as the engine runs it.

// The one-minute test every page offers.
constexpr int testSeconds = 60;

// Whole minutes towards zero, kept within 1 ... TimerEngine::maxMinutes.
int startMinutes(double minutes);
// The first URLCommand::maxLabel characters; none for an empty text.
std::optional<std::string> startLabel(std::string_view given);

}  // namespace tavi
