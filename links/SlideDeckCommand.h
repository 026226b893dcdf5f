#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tavi {

// `PROGRAM --slide-deck FILE.odp [--min MINUTES [--label TEXT]]`: writes the deck of ready
// buttons, with a start of MINUTES (and its label) first. Needs no display and no running
// instance; a bad argument or an unwritable file ends it with one line on `error`.
struct SlideDeckCommand {
  static constexpr const char* option = "--slide-deck";
  static constexpr int badInput = 2;
  static constexpr int writeFailed = 1;

  SlideDeckCommand() = delete;
  // `args` are the arguments after the option.
  static int run(const std::vector<std::string>& args, std::ostream& error);
};

}  // namespace tavi
