#pragma once

#include <string>

#include "timer/Command.h"

namespace tavi {

// A link for a lecture slide: what it runs, the link in this edition's scheme, and the caption
// of the button that carries it.
struct SlideLink {
  // Names the link to the control page: "start5", "plus1", "finish", "made", ...
  std::string id;
  std::string caption;
  std::string url;
  Command command;

  bool operator==(const SlideLink&) const = default;
};

}  // namespace tavi
