#include "links/URLCommand.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "base/CharacterCount.h"
#include "base/DecimalText.h"
#include "base/Edition.h"
#include "base/URLComponents.h"
#include "base/UnicodeTrim.h"
#include "timer/TimerEngine.h"

namespace tavi {

namespace {

using Query = std::unordered_map<std::string, std::string>;

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string asciiLowercased(std::string text) {
  std::ranges::transform(text, text.begin(), asciiLower);
  return text;
}

// Items in order; the last value of a name wins and an item without "=" removes the name.
// A name or value whose escapes do not decode to UTF-8 makes the whole query unreadable,
// so such a link is ignored rather than run with part of its text.
std::optional<Query> queryItems(std::string_view query) {
  Query items;
  while (!query.empty()) {
    auto item = query.substr(0, query.find('&'));
    query.remove_prefix(std::min(item.size() + 1, query.size()));
    auto equals = item.find('=');
    auto name = URLComponents::percentDecoded(item.substr(0, equals));
    if (!name) return std::nullopt;
    if (equals == std::string_view::npos) {
      items.erase(*name);
      continue;
    }
    auto value = URLComponents::percentDecoded(item.substr(equals + 1));
    if (!value) return std::nullopt;
    items.insert_or_assign(std::move(*name), std::move(*value));
  }
  return items;
}

std::optional<int64_t> integerItem(const Query& query, const std::string& name) {
  auto it = query.find(name);
  return it == query.end() ? std::nullopt : strictInteger(it->second);
}

using Explanation = URLCommand::Explanation;
using Refusal = URLCommand::Refusal;
using Kind = URLCommand::Refusal::Kind;

// The minutes of `name`'s "min" item when they lie in [lowest, highest] and are not zero.
std::variant<int, Refusal> minutesItem(const Query& query, const std::string& name, int64_t lowest, int64_t highest) {
  auto minutes = integerItem(query, "min");
  if (!minutes) return Refusal{.kind = Kind::MinutesMissing, .text = name};
  if (*minutes == 0 || *minutes < lowest || *minutes > highest)
    return Refusal{.kind = Kind::MinutesOutOfRange, .text = name, .count = *minutes};
  return static_cast<int>(*minutes);
}

Explanation start(const Query& query) {
  auto minutes = minutesItem(query, "start", 1, TimerEngine::maxMinutes);
  if (auto* refusal = std::get_if<Refusal>(&minutes)) return std::move(*refusal);
  command::Start result{.minutes = std::get<int>(minutes)};
  auto label = query.find("label");
  if (label == query.end()) return result;
  std::string trimmed = trimmedWhiteSpace(label->second);
  if (trimmed.empty()) return result;
  // A label too long drops the whole start, not only the label.
  if (!fitsCharacters(trimmed, URLCommand::maxLabel))
    return Refusal{.kind = Kind::LabelTooLong, .count = characterCount(trimmed)};
  result.label = std::move(trimmed);
  return result;
}

Explanation adjust(const Query& query) {
  auto minutes = minutesItem(query, "adjust", -TimerEngine::maxMinutes, TimerEngine::maxMinutes);
  if (auto* refusal = std::get_if<Refusal>(&minutes)) return std::move(*refusal);
  return command::Adjust{.minutes = std::get<int>(minutes)};
}

Explanation special(const Query& query) {
  auto text = query.find("v");
  if (text == query.end() || text->second.empty() ||
      !fitsCharacters(text->second, URLCommand::maxSpecial)) {
    return Refusal{.kind = Kind::SpecialTextInvalid};
  }
  return command::Special{.text = text->second};
}

Explanation commandNamed(const std::string& name, const Query& query) {
  if (name == "start") return start(query);
  if (name == "adjust") return adjust(query);
  if (name == "finish") return command::Finish{};
  if (name == "test") return command::StartTest{.seconds = 60};
  if (name == "special") return special(query);
  return Refusal{.kind = Kind::UnknownCommand, .text = name};
}

// The host, or without one the path less its leading and trailing slashes; lowercased.
std::optional<std::string> commandName(const URLComponents& parts) {
  bool hasHost = parts.host && !parts.host->empty();
  auto name = URLComponents::percentDecoded(hasHost ? *parts.host : parts.path);
  if (!name) return std::nullopt;
  auto first = name->find_first_not_of('/');
  if (first == std::string::npos) return std::string{};
  return asciiLowercased(name->substr(first, name->find_last_not_of('/') + 1 - first));
}

}  // namespace

const std::string& URLCommand::scheme() {
  static const std::string value = Edition::current().urlScheme();
  return value;
}

URLCommand::Explanation URLCommand::explain(std::string_view url) {
  auto parts = URLComponents::split(url);
  if (!parts) return Refusal{.kind = Kind::NotALink};
  // Compared without case on both sides: an information file may spell the scheme in capitals.
  if (asciiLowercased(parts->scheme) != asciiLowercased(scheme()))
    return Refusal{.kind = Kind::WrongScheme, .text = parts->scheme};
  auto name = commandName(*parts);
  auto query = queryItems(parts->query.value_or(""));
  if (!name || !query) return Refusal{.kind = Kind::NotALink};
  return commandNamed(*name, *query);
}

std::optional<Command> URLCommand::parse(std::string_view url) {
  auto explanation = explain(url);
  if (auto* command = std::get_if<Command>(&explanation)) return std::move(*command);
  return std::nullopt;
}

URLCommand::Route URLCommand::route(std::string_view url) {
  if (auto command = parse(url)) return Run{std::move(*command)};
  return Ignore{};
}

}  // namespace tavi
