/*
 * Checks the form of the tokens RemoteToken::make() produces and the comparison
 * RemoteToken::same() makes between a given token and the expected one.
 */
#include <gtest/gtest.h>

#include <string>

#include "remote/RemoteToken.h"

using namespace tavi;

TEST(RemoteToken, Is43CharactersOfUnpaddedBase64url) {
  const std::string token = RemoteToken::make();
  // Each character carries six bits, so 42 of them hold 252 of the 256 and a 43rd is needed for
  // the last four.
  ASSERT_EQ(token.size(), 43u);
  EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos)
      << token;
  // 256 bits end in a character that carries four of them and two zero bits.
  EXPECT_NE(std::string_view("AEIMQUYcgkosw048").find(token.back()), std::string::npos) << token;
}

TEST(RemoteToken, TwoAreNeverTheSame) {
  const std::string first = RemoteToken::make();
  const std::string second = RemoteToken::make();
  EXPECT_NE(first, second);
  EXPECT_FALSE(RemoteToken::same(first, second));
}

TEST(RemoteToken, SameOnlyForTheWholeToken) {
  const std::string token = RemoteToken::make();
  std::string firstChanged = token;
  firstChanged.front() = firstChanged.front() == 'a' ? 'b' : 'a';
  std::string lastChanged = token;
  // Both 'A' and 'E' are possible last characters of a real token, so the changed one is still
  // well formed and differs in value only.
  lastChanged.back() = lastChanged.back() == 'A' ? 'E' : 'A';
  const struct {
    const char* what;
    std::string given;
    bool same;
  } cases[] = {
      {"the token", token, true},
      {"its first character changed", firstChanged, false},
      {"its last character changed", lastChanged, false},
      {"cut short", token.substr(0, 42), false},
      {"with more", token + "A", false},
      {"twice", token + token, false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoteToken::same(c.given, token), c.same) << c.what;
  // Two empty strings count as the same, so a caller that has no token set must refuse the request
  // before it compares.
  EXPECT_TRUE(RemoteToken::same("", ""));
}
