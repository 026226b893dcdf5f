#include "links/LinkText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "links/URLCommand.h"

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
       {"daveviduz://start?min=10&label=%ED%86%A0%EB%A1%A0", "daveviduz://start?min=3&label=%5B1%5D%233",
        "DaveViduz://user:pw@[::1]:80/Start/Path?x='q'&z=$HOME;(a)*!,+~", "daveviduz://finish#frag/?@",
        "ABCxyz0189-._~:?@!$&'()*+,;="}) {
    EXPECT_EQ(encodeLinkText(url), url);
  }
}

// Brackets stand only around an IP literal in the authority, and a '#' in the query would cut
// the rest off as a fragment: elsewhere they are the teacher's text.
TEST(LinkTextTest, EscapesBracketsOutsideTheAuthorityAndHashesInTheQuery) {
  const std::pair<std::string, std::string> cases[] = {
      {"daveviduz://start?min=3&label=[1]", "daveviduz://start?min=3&label=%5B1%5D"},
      {"daveviduz://start?min=3&label=#3", "daveviduz://start?min=3&label=%233"},
      {"daveviduz://start?min=3&label=a#b#c", "daveviduz://start?min=3&label=a%23b%23c"},
      {"daveviduz://start/[x]?#", "daveviduz://start/%5Bx%5D?%23"},
      {"daveviduz:start?[#]", "daveviduz:start?%5B%23%5D"},
      {"daveviduz://[::1]/[", "daveviduz://[::1]/%5B"},
      {"daveviduz://s#t?u[", "daveviduz://s#t?u%5B"},  // a fragment holds no query
      {"[#]", "%5B#%5D"},
  };
  for (const auto& [raw, encoded] : cases) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(encodeLinkText(raw), encoded);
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
  // Typed into the hyperlink dialog, or stored encoded: the same label.
  for (std::string_view label : {"[1조] 토론", "%5B1%EC%A1%B0%5D%20%ED%86%A0%EB%A1%A0", "[1%EC%A1%B0] 토론"})
    EXPECT_EQ(parsed("://start?min=5&label=" + std::string(label)),
              std::optional<Command>(command::Start{5, "[1조] 토론"}));
  for (std::string_view label : {"#3 토론", "%233 토론", "%233%20%ED%86%A0%EB%A1%A0"})
    EXPECT_EQ(parsed("://start?min=5&label=" + std::string(label)),
              std::optional<Command>(command::Start{5, "#3 토론"}));
  EXPECT_EQ(parsed("://start?label=#3&min=5"), std::optional<Command>(command::Start{5, "#3"}));
  EXPECT_EQ(parsed("://start?min=5&label=\xFF"), std::nullopt);
}

}  // namespace
}  // namespace tavi
