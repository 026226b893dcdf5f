/*
 * Makes one pass over the bytes, judging a '%' together with what follows it and other bytes
 * alone.
 */
#include "app/LinkText.h"

#include "base/URLComponents.h"

namespace tavi {

std::string encodeLinkText(std::string_view raw) {
  static constexpr std::string_view hexDigits = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    bool keep = c == '%' ? URLComponents::startsWithPercentEscape(raw.substr(i))
                         : URLComponents::mayStandAsIs(c);
    if (keep) {
      encoded += c;
      continue;
    }
    // A signed char could index outside hexDigits; byte 0xEA gives E, then A, so "%EA".
    auto byte = static_cast<unsigned char>(c);
    encoded += '%';
    encoded += hexDigits[byte >> 4];
    encoded += hexDigits[byte & 0xF];
  }
  return encoded;
}

}  // namespace tavi
