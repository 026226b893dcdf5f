#include "app/LinkText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/URLCommand.h"

namespace tavi {
namespace {

TEST(LinkTextTest, EscapesWhatMayNotStandInAURL) {
  const std::pair<std::string, std::string> cases[] = {
      {"label=그룹 토론", "label=%EA%B7%B8%EB%A3%B9%20%ED%86%A0%EB%A1%A0"},
      {"a\tb\nc\x7F", "a%09b%0Ac%7F"},
      {std::string("a\0b", 3), "a%00b"},
      {"<>\\^{|}\"`", "%3C%3E%5C%5E%7B%7C%7D%22%60"},
      {"\xFF\xC0", "%FF%C0"},  // not UTF-8: escaped as it is
      {"100%", "100%25"},
      {"%zz%4%", "%25zz%254%25"},
      {"%4a%ED%86%A0", "%4a%ED%86%A0"},
      {"", ""},
  };
  for (const auto& [raw, encoded] : cases) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(encodeLinkText(raw), encoded);
  }
}

TEST(LinkTextTest, LeavesAValidURLAsItCame) {
  for (std::string_view url :
       {"daveviduz://start?min=10&label=%ED%86%A0%EB%A1%A0",
        "DaveViduz://user:pw@[::1]:80/Start/Path?x='q'&z=$HOME;(a)*!,+~#frag/?@",
        "ABCxyz0189-._~:/?#[]@!$&'()*+,;="}) {
    EXPECT_EQ(encodeLinkText(url), url);
  }
}

// What presentation programs hand over, read as the teacher wrote it.
TEST(LinkTextTest, DecodedLinksReadAsWritten) {
  auto parsed = [](std::string_view tail) {
    return URLCommand::parse(encodeLinkText(URLCommand::scheme() + std::string(tail)));
  };
  EXPECT_EQ(parsed("://start?min=10&label=그룹 토론"),
            std::optional<Command>(command::Start{10, "그룹 토론"}));
  EXPECT_EQ(parsed("://start?min=5&label=a b%26c%3Dd%2Fe%25fA~"),
            std::optional<Command>(command::Start{5, "a b&c=d/e%fA~"}));
  EXPECT_EQ(parsed("://start?min=5&label=50%"),
            std::optional<Command>(command::Start{5, "50%"}));
  EXPECT_EQ(parsed("://special?v=\"x\""), std::optional<Command>(command::Special{"\"x\""}));
  EXPECT_EQ(parsed("://start?min=5&label=\xFF"), std::nullopt);
}

}  // namespace
}  // namespace tavi
