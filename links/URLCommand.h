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

  // Why a link is ignored, for the teacher who checks one; the links themselves stay silent.
  struct Refusal {
    enum class Kind {
      NotALink,            // not a URL, or its escapes do not decode to UTF-8
      WrongScheme,         // `text` is the scheme it has
      UnknownCommand,      // `text` is the command name read
      MinutesMissing,      // `text` is the command; no "min" that is a whole number
      MinutesOutOfRange,   // `text` is the command, `count` the minutes
      LabelTooLong,        // `count` is its length in characters
      SpecialTextInvalid,  // empty or over maxSpecial characters
    };
    Kind kind;
    std::string text;
    long long count = 0;
    bool operator==(const Refusal&) const = default;
  };
  using Explanation = std::variant<Command, Refusal>;

  // The longest label and special text, in user-perceived characters.
  static constexpr int maxLabel = 20;
  static constexpr int maxSpecial = 40;

  URLCommand() = delete;

  // The edition's scheme, fixed at first use.
  static const std::string& scheme();
  // The command a link runs, or why it runs none; parse and route read links through it.
  static Explanation explain(std::string_view url);
  static std::optional<Command> parse(std::string_view url);
  static Route route(std::string_view url);
};

}  // namespace tavi
