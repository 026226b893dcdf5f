#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "links/SlideLink.h"

namespace tavi {

// Makes the links teachers put in their slides, in the form the application's own link grammar
// reads back to the same command; what it cannot make comes back as a reason the teacher reads.
struct SlideLinkMaker {
  struct Refusal {
    std::string reason;
    bool operator==(const Refusal&) const = default;
  };
  using Result = std::variant<SlideLink, Refusal>;

  SlideLinkMaker() = delete;

  // A start of `minutes` (a whole number 1 to 180) with an optional label; the label is trimmed
  // as the grammar trims it, and an empty one means none.
  static Result start(double minutes, std::string_view label);
  // Start 5, 10, 15, 20 and 30; +1, +5; −1; end; the one-minute test.
  static std::vector<SlideLink> readyList();

  // Every byte but the unreserved letters, digits and "-._~" as a UTF-8 percent-escape.
  static std::string escaped(std::string_view text);
};

}  // namespace tavi
