/*
 * Explains a pasted timer link in one sentence, in Korean or English, and tells whether the timer
 * would accept it. URLCommand::explain does the reading and yields either a command or a refusal;
 * `does` words the first and `why` the second. No command is run here, so a link can be checked
 * without starting anything.
 */
#include "control/LinkCheck.h"

#include <cstdlib>
#include <type_traits>
#include <variant>

#include "base/Edition.h"
#include "base/UnicodeTrim.h"
#include "links/LinkText.h"
#include "links/URLCommand.h"

namespace tavi {

namespace {

using Kind = URLCommand::Refusal::Kind;

std::string number(long long n) { return std::to_string(n); }

// The branch is chosen at compile time for each command type. The last one takes every type not
// named above it, so a new kind of command would be described as ending the practice until it gets
// its own branch.
std::string does(const Command& command) {
  return std::visit(
      [](const auto& c) -> std::string {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, command::Start>) {
          const auto n = number(c.minutes);
          if (!c.label) return loc(n + "분 실습을 시작해요", "Starts a " + n + "-minute practice");
          return loc(n + "분 실습을 ‘" + *c.label + "’ 이름으로 시작해요",
                     "Starts a " + n + "-minute practice labelled “" + *c.label + "”");
        } else if constexpr (std::is_same_v<T, command::Adjust>) {
          // The sign picks the sentence and the number is shown without it: -5 reads "Takes 5
          // minutes away", 5 reads "Adds 5 minutes".
          const auto n = number(std::abs(c.minutes));
          if (c.minutes < 0) return loc("실습을 " + n + "분 줄여요", "Takes " + n + " minutes away");
          return loc("실습에 " + n + "분을 더해요 (실습이 없으면 " + n + "분 실습을 시작해요)",
                     "Adds " + n + " minutes (or starts a " + n + "-minute practice when none runs)");
        } else if constexpr (std::is_same_v<T, command::StartTest>) {
          return loc("1분 시험 실습을 시작해요", "Starts a one-minute test");
        } else if constexpr (std::is_same_v<T, command::Special>) {
          return loc("특별 명령 ‘" + c.text + "’을 실행해요", "Runs the special command “" + c.text + "”");
        } else {
          return loc("실습을 끝내고 타이머를 숨겨요", "Ends the practice and hides the timer");
        }
      },
      command);
}

// What `text` holds depends on the kind: the scheme found, the unknown command's name, or the
// command whose minutes are out of range. `count` is the offending number of minutes or
// characters.
std::string why(const URLCommand::Refusal& refusal) {
  const std::string ignored = loc("타이머가 이 링크를 무시해요: ", "The timer ignores this link: ");
  const std::string own = URLCommand::scheme() + "://";
  switch (refusal.kind) {
    case Kind::NotALink:
      return ignored + loc("올바른 링크가 아니에요", "it is not a valid link");
    case Kind::WrongScheme:
      return ignored + loc("이 타이머의 링크는 " + own + "(으)로 시작해요 (이 링크는 " + refusal.text + ":)",
                           "this timer's links start with " + own + " (this one with " + refusal.text + ":)");
    case Kind::UnknownCommand:
      return ignored + loc("‘" + refusal.text + "’은 모르는 명령이에요 (start, adjust, finish, test)",
                           "“" + refusal.text + "” is not a command (start, adjust, finish, test)");
    case Kind::MinutesMissing:
      return ignored + loc("min=에 분을 정수로 적어야 해요", "it needs min= with a whole number of minutes");
    case Kind::MinutesOutOfRange:
      // An adjustment may be negative, so it gets its own wording; "adjust" with a count of 200
      // gives "minutes to add or take away must be 1 to 180 (this one has 200)".
      if (refusal.text == "adjust")
        return ignored + loc("더하거나 뺄 시간은 1분에서 180분 사이여야 해요 (지금 " + number(refusal.count) + "분)",
                             "minutes to add or take away must be 1 to 180 (this one has " +
                                 number(refusal.count) + ")");
      return ignored + loc("시간은 1분에서 180분 사이여야 해요 (지금 " + number(refusal.count) + "분)",
                           "minutes must be from 1 to 180 (this one has " + number(refusal.count) + ")");
    case Kind::LabelTooLong:
      return ignored + loc("이름은 20자까지 쓸 수 있어요 (지금 " + number(refusal.count) + "자)",
                           "a label can have at most 20 characters (this one has " + number(refusal.count) + ")");
    case Kind::SpecialTextInvalid:
      return ignored + loc("특별 명령의 글은 1자에서 40자까지예요", "a special command's text must have 1 to 40 characters");
  }
  // Reached only by a kind without a case above, which then gets the opening words with no reason
  // after them.
  return ignored;
}

}  // namespace

// Trimming has to come before encoding, or spaces around the paste would be escaped and become
// part of the link. The flag is true only when a command was read, so text and flag agree.
LinkCheck LinkCheck::of(std::string_view pasted) {
  // Read as the launcher hands a clicked link over: escaped again, after the paste's own margins go.
  const auto explanation = URLCommand::explain(encodeLinkText(trimmedWhiteSpace(pasted)));
  if (const auto* command = std::get_if<Command>(&explanation)) return {does(*command), true};
  return {why(std::get<URLCommand::Refusal>(explanation)), false};
}

}  // namespace tavi
