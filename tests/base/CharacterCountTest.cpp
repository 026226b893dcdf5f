#include "base/CharacterCount.h"

#include <gtest/gtest.h>

#include <string>

namespace tavi {
namespace {

// A syllable from three jamo, a thumb with its skin tone, a flag and a letter with a combining
// accent are one character each.
TEST(CharacterCountTest, CountsUserPerceivedCharacters) {
  const std::pair<std::string, int> cases[] = {
      {"", 0}, {"abc", 3}, {"그룹 토론", 5}, {"\u1100\u1161\u11A8", 1}, {"👍🏽", 1}, {"🇰🇷", 1}, {"e\u0301", 1},
  };
  for (const auto& [text, count] : cases) EXPECT_EQ(characterCount(text), count) << text;
}

TEST(CharacterCountTest, FitsUpToTheLimitAndNoFurther) {
  const struct {
    std::string text;
    int limit;
    bool fits;
  } cases[] = {
      {"", 0, true},          {"a", 0, false},     {"토론", 2, true},      {"토론!", 2, false},
      {"👍🏽👍🏽", 2, true}, {"e\u0301e", 2, true}, {"e\u0301e\u0301e", 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(fitsCharacters(c.text, c.limit), c.fits) << c.text << " " << c.limit;
}

TEST(CharacterCountTest, FirstCharactersNeverSplitsOne) {
  const struct {
    std::string text;
    int limit;
    std::string first;
  } cases[] = {
      {"그룹 토론", 2, "그룹"}, {"그룹", 5, "그룹"},       {"abc", 0, ""},
      {"👍🏽👍🏽", 1, "👍🏽"},  {"e\u0301x", 1, "e\u0301"}, {"\u1100\u1161\u11A8a", 1, "\u1100\u1161\u11A8"},
  };
  for (const auto& c : cases) EXPECT_EQ(firstCharacters(c.text, c.limit), c.first) << c.text << " " << c.limit;
}

}  // namespace
}  // namespace tavi
