#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/DisplayInfo.h"
#include "faces/AppParts.h"
#include "timer/Calendar.h"

namespace tavi::ControlState {

// Everything the control page shows, gathered afresh from the parts: the timer, the music, the
// end sound, the shortcuts, the capsule, the music source and the choices of every setting. `clearURL` tells the page once that
// its last link was taken; `urlError` is the last link's error text.
nlohmann::json build(const AppParts& parts, bool clearURL, const std::optional<std::string>& urlError,
                     const Calendar& calendar = Calendar::current());

// The chosen screen's 1-based place among `displays`; 0 for the automatic choice or a screen that
// is not connected.
int screenPosition(const std::vector<DisplayInfo>& displays, const std::optional<std::string>& chosenKey);

// "practice.min": the practice length last started from the page.
inline constexpr const char* minutesKey = "practice.min";
// "practice.tested": the one-minute test was started from the page once.
inline constexpr const char* testedKey = "practice.tested";
inline constexpr int defaultMinutes = 20;

}  // namespace tavi::ControlState
