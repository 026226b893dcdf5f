#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavi {

// The parts of an absolute URL (RFC 3986), still percent-encoded, not resolved against
// a base. Userinfo and port are checked but not kept: nothing here reads them.
struct URLComponents {
  std::string scheme;
  // Present when the URL has an authority ("//..."), even an empty one.
  std::optional<std::string> host;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool operator==(const URLComponents&) const = default;

  // None when the text is not an absolute URL: a character that may not stand in a URL,
  // a malformed percent-escape, a bad scheme or port.
  static std::optional<URLComponents> split(std::string_view url);

  // Unreserved and reserved characters: those that may stand in a URL without escaping.
  static bool mayStandAsIs(char c);
  // Whether `text` begins with '%' and two hex digits.
  static bool startsWithPercentEscape(std::string_view text);
  // None when an escape is malformed or the decoded bytes are not UTF-8.
  static std::optional<std::string> percentDecoded(std::string_view text);
};

}  // namespace tavi
