/*
 * Fits a page's minutes and label into range by clamping and cutting instead of refusing.
 */
#include "links/StartValue.h"

#include <algorithm>

#include "base/CharacterCount.h"
#include "base/JsonNumber.h"
#include "links/URLCommand.h"
#include "timer/TimerEngine.h"

namespace tavi {

// 2.9 gives 2, while 0.5 truncates to 0 and is raised to 1.
int startMinutes(double minutes) { return std::clamp(truncatedInt(minutes), 1, TimerEngine::maxMinutes); }

std::optional<std::string> startLabel(std::string_view given) {
  if (given.empty()) return std::nullopt;
  return firstCharacters(given, URLCommand::maxLabel);
}

}  // namespace tavi
