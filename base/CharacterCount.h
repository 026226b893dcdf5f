#pragma once

#include <string>
#include <string_view>

namespace tavi {

// User-perceived characters of UTF-8 text (grapheme clusters: a Hangul syllable, an emoji
// sequence or a letter with its accents is one), counted as the link grammar counts a label.

// All of them; code points when the character rules cannot be loaded.
int characterCount(std::string_view utf8);
// No more than `limit`, counting only until the limit is passed; false when the rules cannot be loaded.
bool fitsCharacters(std::string_view utf8, int limit);
// The first `limit` of them; all the text when the rules cannot be loaded.
std::string firstCharacters(std::string_view utf8, int limit);

}  // namespace tavi
