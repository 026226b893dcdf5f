#include "music/PlaylistLink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "base/Edition.h"
#include "base/URLComponents.h"

namespace tavi {

namespace {

constexpr std::array<std::string_view, 4> pathKeywords = {"live", "embed", "shorts", "v"};

// White space and line breaks of any script off both ends; bytes that are not UTF-8 stay.
std::string_view trimmed(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  std::optional<int64_t> begin;
  int64_t end = 0;
  for (int64_t i = 0; i < length;) {
    const int64_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && u_isUWhiteSpace(c)) continue;
    if (!begin) begin = start;
    end = i;
  }
  return begin ? text.substr(static_cast<size_t>(*begin), static_cast<size_t>(end - *begin)) : std::string_view{};
}

// Only ASCII letters matter: the hosts and "http" are ASCII.
std::string lowerCased(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return lower;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool mentionsYouTube(std::string_view text) {
  return contains(text, PlaylistLink::youTubeHost) || contains(text, PlaylistLink::shortLinkHost);
}

bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The text when it is an identifier of `minLength` to `maxLength` characters.
std::optional<std::string> identifier(std::string_view text, size_t minLength, size_t maxLength) {
  if (text.size() < minLength || text.size() > maxLength || !std::ranges::all_of(text, isIdentifierChar)) {
    return std::nullopt;
  }
  return std::string(text);
}

std::optional<std::string> videoIdentifier(std::string_view text) { return identifier(text, 11, 11); }
std::optional<std::string> listIdentifier(std::string_view text) {
  return identifier(text, 10, std::string_view::npos);
}

// An RFC 3986 URI reference: an absolute URL, or a relative one such as "WWW.YOUTUBE.COM/watch?v=…",
// which is all path and has no host.
std::optional<URLComponents> parseReference(std::string_view text) {
  if (auto absolute = URLComponents::split(text)) return absolute;
  // A colon in the first segment would make it a scheme, and that did not parse.
  if (contains(text.substr(0, text.find_first_of("/?#")), ":")) return std::nullopt;
  auto relative = URLComponents::split("relative:" + std::string(text));
  if (relative) relative->scheme.clear();
  return relative;
}

// A query item's decoded value; none when it is written without "=" or does not decode.
using ItemValue = std::optional<std::string>;

// The value of the first "&"-separated item whose decoded name is `name`; none without one.
std::optional<ItemValue> firstItem(const std::optional<std::string>& query, std::string_view name) {
  if (!query) return std::nullopt;
  std::string_view rest = *query;
  while (true) {
    auto item = rest.substr(0, rest.find('&'));
    auto equals = item.find('=');
    if (URLComponents::percentDecoded(item.substr(0, equals)) == name) {
      if (equals == std::string_view::npos) return ItemValue{};
      return URLComponents::percentDecoded(item.substr(equals + 1));
    }
    if (item.size() == rest.size()) return std::nullopt;
    rest.remove_prefix(item.size() + 1);
  }
}

std::vector<std::string_view> nonEmptyPieces(std::string_view path) {
  std::vector<std::string_view> pieces;
  while (!path.empty()) {
    auto piece = path.substr(0, path.find('/'));
    if (!piece.empty()) pieces.push_back(piece);
    path.remove_prefix(std::min(path.size(), piece.size() + 1));
  }
  return pieces;
}

// "/embed/ID", "/shorts/ID", "/live/ID", "/v/ID".
std::optional<std::string> identifierAfterKeyword(std::string_view path) {
  auto pieces = nonEmptyPieces(path);
  if (pieces.size() < 2 || std::ranges::find(pathKeywords, pieces[0]) == pathKeywords.end()) return std::nullopt;
  return videoIdentifier(pieces[1]);
}

// Short links name the video in their first path piece and nowhere else.
std::optional<std::string> shortLinkIdentifier(std::string_view path) {
  if (!path.empty()) path.remove_prefix(1);
  return videoIdentifier(path.substr(0, path.find('/')));
}

}  // namespace

std::optional<PlaylistLink> parsePlaylistInput(std::string_view text) {
  std::string link(trimmed(text));
  if (link.empty()) return std::nullopt;
  // Only links that name YouTube in the case it writes its domains gain a scheme.
  if (!lowerCased(link).starts_with("http") && mentionsYouTube(link)) link.insert(0, "https://");
  auto list = youTubeListID(link);
  auto id = youTubeID(link);
  if (!id && !list) return std::nullopt;
  return PlaylistLink{.id = id.value_or(""), .list = std::move(list), .url = std::move(link)};
}

std::optional<std::string> youTubeID(std::string_view text) {
  auto link = trimmed(text);
  if (auto bare = videoIdentifier(link)) return bare;
  auto parts = parseReference(link);
  if (!parts || !parts->host) return std::nullopt;
  auto host = lowerCased(*parts->host);
  if (host.ends_with(PlaylistLink::shortLinkHost)) return shortLinkIdentifier(parts->path);
  if (!host.ends_with(PlaylistLink::youTubeHost) && !host.ends_with(PlaylistLink::noCookieHost)) {
    return std::nullopt;
  }
  // A "v" item with a value decides, even when the path would name another video.
  if (auto v = firstItem(parts->query, "v"); v && *v) return videoIdentifier(**v);
  return identifierAfterKeyword(parts->path);
}

std::optional<std::string> youTubeListID(std::string_view text) {
  auto parts = parseReference(trimmed(text));
  if (!parts) return std::nullopt;
  auto list = firstItem(parts->query, "list");
  if (!list || !*list) return std::nullopt;
  return listIdentifier(**list);
}

std::string playlistInputError(std::string_view text) {
  if (mentionsYouTube(lowerCased(text))) {
    return loc("영상이나 재생목록 주소가 아니에요. 유튜브에서 영상을 연 뒤 주소를 복사해 주세요",
               "That's not a video or playlist link. Open the video on YouTube, then copy the link");
  }
  return loc("유튜브 주소가 아니에요. 유튜브 영상 주소를 복사해 붙여 넣어 주세요",
             "That's not a YouTube link. Copy a YouTube video link and paste it");
}

}  // namespace tavi
