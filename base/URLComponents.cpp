/*
 * Splits a link into its parts and decodes percent-escapes, as two separate steps. split()
 * consumes the text from left to right (scheme, host, path, query, fragment) and checks each part
 * against its own character set; one bad part fails the whole link. The parts stay encoded, so a
 * caller can cut at '&' or '=' first and call percentDecoded on the pieces, and an escaped %26 is
 * not mistaken for a separator.
 */
#include "base/URLComponents.h"

#include <algorithm>

#include <unicode/utf8.h>

namespace tavi {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// The sets build on each other: user info, path and query each add characters to this one. '%' is
// in none of them, as isEncodedWith handles it apart.
bool isUnreservedOrSubDelim(char c) {
  return isAlpha(c) || isDigit(c) || isOneOf(c, "-._~!$&'()*+,;=");
}
bool isUserInfoChar(char c) { return isUnreservedOrSubDelim(c) || c == ':'; }
bool isPathChar(char c) { return isUnreservedOrSubDelim(c) || isOneOf(c, ":@/"); }
bool isQueryChar(char c) { return isPathChar(c) || c == '?'; }
bool isSchemeChar(char c) { return isAlpha(c) || isDigit(c) || isOneOf(c, "+-."); }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every character is allowed by `allowed` or starts a well-formed percent-escape.
template <typename Allowed>
bool isEncodedWith(std::string_view text, Allowed allowed) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      if (!URLComponents::startsWithPercentEscape(text.substr(i))) return false;
      // Together with the loop's own ++i this passes all three characters of "%20".
      i += 2;
    } else if (!allowed(text[i])) {
      return false;
    }
  }
  return true;
}

bool isValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  for (int64_t i = 0; i < length;) {
    UChar32 c;
    // Moves i past one whole sequence and sets c negative when it is ill-formed or cut off by the
    // end.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// The text up to the first of `stops` (all of it when none occurs); `rest` keeps the remainder.
std::string_view takeUntil(std::string_view& rest, std::string_view stops) {
  auto part = rest.substr(0, rest.find_first_of(stops));
  // The stop character stays at the front of `rest`; split() looks at it to tell a query from a
  // fragment.
  rest.remove_prefix(part.size());
  return part;
}

// A registered name, or "[...]": an IP literal (IPv6 or IPvFuture), checked only for its
// characters.
bool isHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return std::ranges::all_of(host.substr(1, host.size() - 2), isUserInfoChar);
  }
  return isEncodedWith(host, isUnreservedOrSubDelim);
}

// authority = [ userinfo "@" ] host [ ":" port ]; gives the host.
std::optional<std::string> hostOf(std::string_view authority) {
  // Cuts at the first '@'; a second one lands in the host or port and fails there.
  if (auto at = authority.find('@'); at != std::string_view::npos) {
    if (!isEncodedWith(authority.substr(0, at), isUserInfoChar)) return std::nullopt;
    authority.remove_prefix(at + 1);
  }
  // An IP literal holds colons of its own; the port's colon comes after its ']'.
  auto portColon = authority.find(':', authority.starts_with('[') ? authority.find(']') : 0);
  // "me@[::1]:80" gives the host "[::1]", brackets kept, and the port "80". An unclosed '[' finds
  // no port colon and fails in isHost.
  auto host = authority.substr(0, portColon);
  auto port = portColon == std::string_view::npos ? std::string_view{}
                                                  : authority.substr(portColon + 1);
  // An empty port passes, as in "host:", and its numeric range is not checked.
  if (!isHost(host) || !std::ranges::all_of(port, isDigit)) return std::nullopt;
  return std::string(host);
}

}  // namespace

bool URLComponents::mayStandAsIs(char c) {
  // '%' gives false: whether it may stay depends on the two characters after it, which
  // startsWithPercentEscape tests.
  return isUnreservedOrSubDelim(c) || isOneOf(c, ":/?#[]@");
}

bool URLComponents::startsWithPercentEscape(std::string_view text) {
  return text.size() >= 3 && text[0] == '%' && hexValue(text[1]) >= 0 && hexValue(text[2]) >= 0;
}

std::optional<std::string> URLComponents::percentDecoded(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes += text[i];
      continue;
    }
    if (!startsWithPercentEscape(text.substr(i))) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, the byte of '/'.
    bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
    i += 2;
  }
  // Checked only once all bytes are joined, as one character may span several escapes: "%ED%83%80"
  // is a single Hangul syllable.
  if (!isValidUtf8(bytes)) return std::nullopt;
  return bytes;
}

std::optional<URLComponents> URLComponents::split(std::string_view url) {
  URLComponents parts;
  auto rest = url;
  auto colon = rest.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAlpha(rest[0]) ||
      !std::ranges::all_of(rest.substr(0, colon), isSchemeChar)) {
    return std::nullopt;
  }
  parts.scheme = rest.substr(0, colon);
  rest.remove_prefix(colon + 1);

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    parts.host = hostOf(takeUntil(rest, "/?#"));
    if (!parts.host) return std::nullopt;
  }
  parts.path = takeUntil(rest, "?#");
  if (!isEncodedWith(parts.path, isPathChar)) return std::nullopt;
  // A bare '?' gives an empty query, not an absent one.
  if (rest.starts_with('?')) {
    rest.remove_prefix(1);
    parts.query = takeUntil(rest, "#");
    if (!isEncodedWith(*parts.query, isQueryChar)) return std::nullopt;
  }
  if (rest.starts_with('#')) {
    // Takes all that is left; a second '#' is not an allowed character and fails the link.
    parts.fragment = rest.substr(1);
    if (!isEncodedWith(*parts.fragment, isQueryChar)) return std::nullopt;
  }
  return parts;
}

}  // namespace tavi
