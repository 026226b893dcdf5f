/*
 * Checks that an address is split into its parts without decoding them, that malformed text is
 * refused as a whole, and that percent decoding is a separate step which yields valid UTF-8 or
 * nothing.
 */
#include "base/URLComponents.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace tavi {
namespace {

TEST(URLComponentsTest, SplitsAnAbsoluteURL) {
  // An absent part differs from an empty one: "a:" has no query, while "a:?" has an empty one.
  // User information and port are checked and then dropped, so "u:p@Host:80" leaves "Host" with
  // its capital letter.
  const std::pair<std::string, URLComponents> cases[] = {
      {"a:", {.scheme = "a"}},
      {"a:b/c", {.scheme = "a", .path = "b/c"}},
      {"a:?", {.scheme = "a", .query = ""}},
      {"a:#", {.scheme = "a", .fragment = ""}},
      {"x+1.-y://", {.scheme = "x+1.-y", .host = ""}},
      {"s://u:p@Host:80/p/q?k=v&w?/#f/?", {"s", "Host", "/p/q", "k=v&w?/", "f/?"}},
      {"s://@h:/", {.scheme = "s", .host = "h", .path = "/"}},
      {"s://[::1]:8/", {.scheme = "s", .host = "[::1]", .path = "/"}},
      {"s:///p:@!$'()*+,;=~%41", {.scheme = "s", .host = "", .path = "/p:@!$'()*+,;=~%41"}},
      {"s://h?a:b@c", {.scheme = "s", .host = "h", .query = "a:b@c"}},
  };
  for (const auto& [url, parts] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(URLComponents::split(url), std::optional(parts));
  }
}

TEST(URLComponentsTest, RefusesWhatIsNoURL) {
  for (std::string_view url :
       {"", ":", "1a:", "a b:", "//h/p", "p", "a:b c", "a:%", "a:%g0", "a:b#c#d", "a:[", "a:?]",
        "s://h:8x/", "s://u@v@h/", "s://h h/", "s://[::1/", "s://[::1]x/", "s://[%41]/",
        "s://h/\x80", "s://h/\x7F", "s://h/\"", "s://h/{}"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(URLComponents::split(url), std::nullopt);
  }
}

TEST(URLComponentsTest, PercentDecodedGivesUtf8Only) {
  EXPECT_EQ(URLComponents::percentDecoded("a%20b+%ED%86%A0%eb%a1%a0"), "a b+토론");
  // The first four decode to bytes that are not UTF-8: a stray byte, an overlong form, a surrogate
  // and a cut-off sequence. The last two are malformed escapes.
  for (std::string_view text : {"%FF", "%C0%80", "%ED%A0%80", "%E2%82", "%2", "%zz"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(URLComponents::percentDecoded(text), std::nullopt);
  }
}

}  // namespace
}  // namespace tavi
