/*
 * Describes the requests to the timer as plain values in one variant. TimerEngine::handle visits
 * it, so a new alternative needs a handler there too. Numbers are not checked here; the engine
 * limits them when it applies them.
 */
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace tavi {

namespace command {
struct Start {
  int minutes;
  std::optional<std::string> label;
  bool operator==(const Start&) const = default;
};
struct Adjust {
  int minutes;
  bool operator==(const Adjust&) const = default;
};
struct StartTest {
  int seconds;
  bool operator==(const StartTest&) const = default;
};
struct Special {
  std::string text;
  bool operator==(const Special&) const = default;
};
struct Finish {
  bool operator==(const Finish&) const = default;
};
}  // namespace command

using Command = std::variant<command::Start, command::Adjust, command::StartTest,
                             command::Special, command::Finish>;

}  // namespace tavi
