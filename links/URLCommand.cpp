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

std::optional<Command> start(const Query& query) {
  auto minutes = integerItem(query, "min");
  if (!minutes || *minutes < 1 || *minutes > TimerEngine::maxMinutes) return std::nullopt;
  command::Start result{.minutes = static_cast<int>(*minutes)};
  auto label = query.find("label");
  if (label == query.end()) return result;
  std::string trimmed = trimmedWhiteSpace(label->second);
  if (trimmed.empty()) return result;
  // A label too long drops the whole start, not only the label.
  if (!fitsCharacters(trimmed, URLCommand::maxLabel)) return std::nullopt;
  result.label = std::move(trimmed);
  return result;
}

std::optional<Command> adjust(const Query& query) {
  auto minutes = integerItem(query, "min");
  if (!minutes || *minutes == 0 || *minutes < -TimerEngine::maxMinutes ||
      *minutes > TimerEngine::maxMinutes) {
    return std::nullopt;
  }
  return command::Adjust{.minutes = static_cast<int>(*minutes)};
}

std::optional<Command> special(const Query& query) {
  auto text = query.find("v");
  if (text == query.end() || text->second.empty() ||
      !fitsCharacters(text->second, URLCommand::maxSpecial)) {
    return std::nullopt;
  }
  return command::Special{.text = text->second};
}

std::optional<Command> commandNamed(const std::string& name, const Query& query) {
  if (name == "start") return start(query);
  if (name == "adjust") return adjust(query);
  if (name == "finish") return command::Finish{};
  if (name == "test") return command::StartTest{.seconds = 60};
  if (name == "special") return special(query);
  return std::nullopt;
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

std::optional<Command> URLCommand::parse(std::string_view url) {
  auto parts = URLComponents::split(url);
  // Compared without case on both sides: an information file may spell the scheme in capitals.
  if (!parts || asciiLowercased(parts->scheme) != asciiLowercased(scheme())) return std::nullopt;
  auto name = commandName(*parts);
  auto query = queryItems(parts->query.value_or(""));
  if (!name || !query) return std::nullopt;
  return commandNamed(*name, *query);
}

URLCommand::Route URLCommand::route(std::string_view url) {
  if (auto command = parse(url)) return Run{std::move(*command)};
  return Ignore{};
}

}  // namespace tavi
