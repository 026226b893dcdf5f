#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "timer/Command.h"

namespace tavi {

// The links teachers put in slides, read as timer commands. The grammar is strict:
// anything that does not fit exactly is ignored rather than guessed at.
struct URLCommand {
  struct Run {
    Command command;
    bool operator==(const Run&) const = default;
  };
  struct Ignore {
    bool operator==(const Ignore&) const = default;
  };
  using Route = std::variant<Run, Ignore>;

  // The longest label and special text, in user-perceived characters.
  static constexpr int maxLabel = 20;
  static constexpr int maxSpecial = 40;

  URLCommand() = delete;

  // The edition's scheme, fixed at first use.
  static const std::string& scheme();
  static std::optional<Command> parse(std::string_view url);
  static Route route(std::string_view url);
};

}  // namespace tavi
