#include "links/LinkText.h"

#include <utility>

#include "base/URLComponents.h"

namespace tavi {
namespace {

// Where the authority of "scheme://authority..." begins and ends; an empty span without one.
std::pair<size_t, size_t> authoritySpan(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(colon + 1, 2) != "//") return {0, 0};
  const size_t begin = colon + 3;
  const size_t end = text.find_first_of("/?#", begin);
  return {begin, end == std::string_view::npos ? text.size() : end};
}

}  // namespace

std::string encodeLinkText(std::string_view raw) {
  static constexpr std::string_view hexDigits = "0123456789ABCDEF";
  const auto [authorityBegin, authorityEnd] = authoritySpan(raw);
  // The query begins at the first '?' that no '#' precedes: a fragment holds no query.
  const size_t mark = raw.find_first_of("?#");
  const size_t queryBegin = mark != std::string_view::npos && raw[mark] == '?' ? mark : raw.size();
  std::string encoded;
  encoded.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    bool keep = c == '%' ? URLComponents::startsWithPercentEscape(raw.substr(i)) : URLComponents::mayStandAsIs(c);
    if ((c == '[' || c == ']') && (i < authorityBegin || i >= authorityEnd)) keep = false;
    if (c == '#' && i > queryBegin) keep = false;
    if (keep) {
      encoded += c;
      continue;
    }
    auto byte = static_cast<unsigned char>(c);
    encoded += '%';
    encoded += hexDigits[byte >> 4];
    encoded += hexDigits[byte & 0xF];
  }
  return encoded;
}

}  // namespace tavi
