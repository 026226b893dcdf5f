/*
 * Writes each link as text and, beside it, the command that text should mean, then reads the text
 * back through URLCommand::parse and keeps the link only when the two agree. start() does this for
 * one teacher's minutes and label and answers with a link or a localized reason, while readyList()
 * puts a fixed set through the same check and leaves out what fails. A change to a link's text
 * therefore needs the matching change to its command, and to the grammar.
 */
#include "links/SlideLinkMaker.h"

#include <cmath>
#include <optional>
#include <utility>

#include "base/CharacterCount.h"
#include "base/Edition.h"
#include "base/UnicodeTrim.h"
#include "links/URLCommand.h"
#include "timer/TimerEngine.h"

namespace tavi {

namespace {

// Spelled out as ASCII ranges so that the answer does not vary with the locale, as std::isalnum
// would.
bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string linkTo(std::string_view commandAndQuery) { return URLCommand::scheme() + "://" + std::string(commandAndQuery); }

// A link is offered only when the application reads it back to exactly the command it stands for.
std::optional<SlideLink> checked(SlideLink link) {
  if (URLCommand::parse(link.url) != std::optional(link.command)) return std::nullopt;
  return link;
}

std::string minutesCaption(int minutes) {
  const auto n = std::to_string(minutes);
  return loc(n + "분 실습 시작", "Start " + n + " min");
}

}  // namespace

SlideLinkMaker::Result SlideLinkMaker::start(double minutes, std::string_view label) {
  // Refuses 2.5, 0 and NaN alike, and keeps the cast below defined, since the value is known to
  // fit an int by then.
  if (!std::isfinite(minutes) || minutes != std::trunc(minutes) || minutes < 1 || minutes > TimerEngine::maxMinutes)
    return Refusal{loc("시간은 1분에서 180분 사이의 정수로 적어 주세요", "Minutes must be a whole number from 1 to 180")};
  const int whole = static_cast<int>(minutes);
  // Trimmed before counting, so surrounding spaces do not use up the limit and the command holds
  // the label as the parser will return it.
  const std::string trimmed = trimmedWhiteSpace(label);
  if (const int count = characterCount(trimmed); count > URLCommand::maxLabel) {
    const auto n = std::to_string(count);
    return Refusal{loc("이름은 20자까지 쓸 수 있어요 (지금 " + n + "자)",
                       "A label can have at most 20 characters (this one has " + n + ")")};
  }
  SlideLink link{.id = "made", .caption = minutesCaption(whole), .url = linkTo("start?min=" + std::to_string(whole)),
                 .command = command::Start{whole, std::nullopt}};
  if (!trimmed.empty()) {
    link.caption = trimmed + loc(" (" + std::to_string(whole) + "분)", " (" + std::to_string(whole) + " min)");
    // Unescaped, a label such as "A&B" would end at the "&"; it travels as "A%26B".
    link.url += "&label=" + escaped(trimmed);
    link.command = command::Start{whole, trimmed};
  }
  if (auto made = checked(std::move(link))) return std::move(*made);
  return Refusal{loc("이 이름으로는 링크를 만들 수 없어요", "No link can carry this label")};
}

std::vector<SlideLink> SlideLinkMaker::readyList() {
  std::vector<SlideLink> candidates;
  for (int minutes : {5, 10, 15, 20, 30})
    candidates.push_back({"start" + std::to_string(minutes), minutesCaption(minutes),
                          linkTo("start?min=" + std::to_string(minutes)), command::Start{minutes, std::nullopt}});
  candidates.push_back({"plus1", loc("+1분", "+1 min"), linkTo("adjust?min=1"), command::Adjust{1}});
  candidates.push_back({"plus5", loc("+5분", "+5 min"), linkTo("adjust?min=5"), command::Adjust{5}});
  // The caption shows a typographic minus, the link an ASCII hyphen.
  candidates.push_back({"minus1", loc("−1분", "−1 min"), linkTo("adjust?min=-1"), command::Adjust{-1}});
  candidates.push_back({"finish", loc("끝내기", "End"), linkTo("finish"), command::Finish{}});
  // The 60 must equal the seconds the parser gives "test", or the check below drops this button.
  candidates.push_back({"test", loc("1분 시험 실습", "One-minute test"), linkTo("test"), command::StartTest{60}});
  std::vector<SlideLink> links;
  // An edition whose scheme cannot stand in a link offers none.
  for (auto& candidate : candidates)
    if (auto link = checked(std::move(candidate))) links.push_back(std::move(*link));
  return links;
}

std::string SlideLinkMaker::escaped(std::string_view text) {
  static constexpr std::string_view hexDigits = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    // Where char is signed, a byte above 0x7F would be negative and index outside hexDigits.
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte)) {
      out += c;
      continue;
    }
    out += '%';
    // High half first: a space, 0x20, becomes "%20".
    out += hexDigits[byte >> 4];
    out += hexDigits[byte & 0xF];
  }
  return out;
}

}  // namespace tavi
