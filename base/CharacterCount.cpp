/*
 * Counts and cuts UTF-8 text by grapheme cluster. Each public function converts the text to UTF-16
 * and lets prefix walk ICU's character boundaries up to a limit. They differ in the limit they
 * pass and in what they answer when the walk is impossible.
 */
#include "base/CharacterCount.h"

#include <climits>
#include <memory>
#include <optional>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace tavi {

namespace {

icu::UnicodeString unicode(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

struct Prefix {
  int count = 0;    // characters in it, at most the limit asked for
  int32_t end = 0;  // where it ends, in UTF-16 units
};

// The first `limit` characters; none when ICU cannot load its character rules.
std::optional<Prefix> prefix(const icu::UnicodeString& text, int limit) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return std::nullopt;
  characters->setText(text);
  Prefix found{.count = 0, .end = characters->first()};
  while (found.count < limit) {
    const int32_t next = characters->next();
    if (next == icu::BreakIterator::DONE) break;
    // Count and end move together, so end closes the last counted character: a single emoji
    // outside the BMP gives count 1 and end 2.
    found = {found.count + 1, next};
  }
  return found;
}

}  // namespace

int characterCount(std::string_view utf8) {
  const icu::UnicodeString text = unicode(utf8);
  const auto all = prefix(text, INT_MAX);
  return all ? all->count : text.countChar32();
}

bool fitsCharacters(std::string_view utf8, int limit) {
  // One more than the limit is enough to tell: with a limit of 10 the walk stops at 11, however
  // long the text is.
  const auto counted = prefix(unicode(utf8), limit + 1);
  return counted && counted->count <= limit;
}

std::string firstCharacters(std::string_view utf8, int limit) {
  const icu::UnicodeString text = unicode(utf8);
  const auto first = prefix(text, limit);
  if (!first) return std::string(utf8);
  std::string out;
  // The cut starts at 0, so the end offset is also its length.
  icu::UnicodeString(text, 0, first->end).toUTF8String(out);
  return out;
}

}  // namespace tavi
