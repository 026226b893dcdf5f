#pragma once

#include <optional>

#include "timer/Date.h"

namespace tavi {

// Whether the control window opens by itself a moment after one of our windows became active:
// not when a slide link caused the activation, nor when the teacher already looks at one of ours.
struct ActivationRule {
  // The check runs this long after the activation.
  static constexpr double delay = 0.4;
  // An activation this soon after a link is the link's doing.
  static constexpr double linkWindow = 2;

  struct Facts {
    Date now;
    std::optional<Date> lastURLAt;
    bool stillActive;
    bool controlOpen;
    bool signInOpen;
  };

  static bool opensControl(const Facts& facts) {
    if (facts.lastURLAt && facts.now - *facts.lastURLAt < linkWindow) return false;
    return facts.stillActive && !facts.controlOpen && !facts.signInOpen;
  }
};

}  // namespace tavi
