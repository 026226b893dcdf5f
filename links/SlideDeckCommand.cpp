/*
 * Turns command-line arguments into a slide deck file: it checks them all, makes the teacher's own
 * link when minutes are given, adds the ready links and writes the deck. Every refusal comes
 * before the write, so bad input leaves an existing file untouched.
 */
#include "links/SlideDeckCommand.h"

#include <optional>
#include <variant>

#include "base/DecimalText.h"
#include "base/Edition.h"
#include "links/SlideDeck.h"
#include "links/SlideLinkMaker.h"

namespace tavi {

// Returns 0, badInput or writeFailed; the reason for a failure goes to `error`.
int SlideDeckCommand::run(const std::vector<std::string>& args, std::ostream& error) {
  const auto refuse = [&](const std::string& reason) {
    error << reason << '\n';
    return badInput;
  };
  const std::string usage = loc("사용법: ", "usage: ") + "--slide-deck FILE.odp [--min MINUTES [--label TEXT]]";
  if (args.empty() || args[0].empty() || args[0].starts_with("--")) return refuse(usage);
  const std::string& file = args[0];
  if (!SlideDeck::isDeckFile(file)) return refuse(loc("파일 이름은 .odp로 끝나야 해요: ", "the file name must end in .odp: ") + file);

  std::optional<std::string> minutes, label;
  // Options come in pairs, in either order. A flag without its value is refused with the usage
  // line, and a repeated flag keeps its last value.
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size() || (args[i] != "--min" && args[i] != "--label")) return refuse(usage);
    (args[i] == "--min" ? minutes : label) = args[i + 1];
  }
  if (label && !minutes) return refuse(loc("--label은 --min과 함께 써요", "--label needs --min"));

  std::vector<SlideLink> buttons;
  if (minutes) {
    // Text that is no whole number reads as a number the maker refuses, with its reason.
    const auto number = strictInteger(*minutes);
    const auto made = SlideLinkMaker::start(number ? double(*number) : 0.5, label.value_or(""));
    if (const auto* refusal = std::get_if<SlideLinkMaker::Refusal>(&made)) return refuse(refusal->reason);
    // Added before the ready links, so it takes the top-left place.
    buttons.push_back(std::get<SlideLink>(made));
  }
  for (auto& link : SlideLinkMaker::readyList()) buttons.push_back(std::move(link));
  if (const auto failure = SlideDeck(std::move(buttons)).write(file)) {
    error << loc("덱을 쓸 수 없어요: ", "cannot write the deck: ") << *failure << '\n';
    return writeFailed;
  }
  return 0;
}

}  // namespace tavi
