/*
 * Two scans, one from each end, move byte offsets over whole code points and stop at the first
 * that is not white space; the text between them is copied out once. When all of it is white space
 * the first scan reaches the end, the second has nothing to do, and the result is empty.
 */
#include "base/UnicodeTrim.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tavi {

std::string trimmedWhiteSpace(std::string_view utf8) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    // A malformed sequence leaves c negative, which ends the scan, so broken bytes are kept.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c = 0;
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return std::string(utf8.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

}  // namespace tavi
