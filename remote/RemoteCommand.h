#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tavi {

// `PROGRAM --remote [off]`: turns the running timer's phone remote on and prints its pairing link
// on `out`, or turns it off and prints nothing. With no timer running, or when the remote could
// not listen, one line on `error` and 1; a bad argument, 2.
struct RemoteCommand {
  static constexpr const char* option = "--remote";
  static constexpr int failed = 1;
  static constexpr int badInput = 2;

  RemoteCommand() = delete;
  // `args` are the arguments after the option; `appId` names the running instance on the bus.
  static int run(const std::vector<std::string>& args, const std::string& appId, std::ostream& out,
                 std::ostream& error);
};

}  // namespace tavi
