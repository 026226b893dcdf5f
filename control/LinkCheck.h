#pragma once

#include <string>
#include <string_view>

namespace tavi {

// What a link pasted from a slide does, read exactly as the timer reads a clicked link, or why
// the timer ignores it.
struct LinkCheck {
  std::string text;
  bool runs = false;
  bool operator==(const LinkCheck&) const = default;

  static LinkCheck of(std::string_view pasted);
};

}  // namespace tavi
