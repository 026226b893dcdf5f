/*
 * Checks how web addresses are put together: which host is used, when plain HTTP is allowed and
 * how a value is escaped for a query. A test variable may replace the YouTube host, but only with
 * a loopback address.
 */
#include "base/WebAddress.h"

#include <gtest/gtest.h>

#include "BuildConfig.h"
#include "tests/support/ScopedEnv.h"

namespace tavi {
namespace {

TEST(WebAddressTest, TestServerOnlyOnLoopback) {
  struct Case {
    const char* value;
    std::string expected;
  };
  const Case cases[] = {
      {"127.0.0.1:8123", "127.0.0.1:8123"},
      {"localhost:9", "localhost:9"},
      {"[::1]:80", "[::1]:80"},
      {"evil.example", build::youTubeHost},
      {"127.0.0.1.evil.example", build::youTubeHost},
      {"127.0.0.1:80@evil.example", build::youTubeHost},
      {"localhost@evil.example", build::youTubeHost},
      {"[::1]:80/@evil.example", build::youTubeHost},
      {"127.0.0.1:80#@evil.example", build::youTubeHost},
      {"127.0.0.1:", build::youTubeHost},
      {"127.0.0.1:99999", build::youTubeHost},
      {"127.0.0.1:+80", build::youTubeHost},
      {"[::1]evil.example", build::youTubeHost},
      {"localhost", "localhost"},
      {"", build::youTubeHost},
  };
  for (const auto& c : cases) {
    test::ScopedEnv env("TAVI_TEST_WEB_HOST", c.value);
    EXPECT_EQ(WebAddress::youTubeHost(), c.expected) << c.value;
  }
  EXPECT_EQ(WebAddress::accountsHost(), build::googleAccountsHost);
  EXPECT_EQ(WebAddress::oEmbedHost(), build::youTubeOEmbedHost);
}

TEST(WebAddressTest, PlainHttpOnlyForLoopback) {
  EXPECT_EQ(WebAddress::url("127.0.0.1:5", "/iframe_api"), "http://127.0.0.1:5/iframe_api");
  EXPECT_EQ(WebAddress::url("www.youtube.com", "/watch?v=x"), "https://www.youtube.com/watch?v=x");
  EXPECT_EQ(WebAddress::url("localhost.example.com", "/"), "https://localhost.example.com/");
}

TEST(WebAddressTest, QueryValueKeepsSeparatorsInside) {
  EXPECT_EQ(WebAddress::queryValue("https://youtu.be/a?b=c&d=e#f"), "https%3A%2F%2Fyoutu.be%2Fa%3Fb%3Dc%26d%3De%23f");
  EXPECT_EQ(WebAddress::queryValue("A-z_0.9~"), "A-z_0.9~");
  // The Korean syllable is escaped as its three UTF-8 bytes, and a space becomes %20, not a plus
  // sign.
  EXPECT_EQ(WebAddress::queryValue("가 +"), "%EA%B0%80%20%2B");
}

}  // namespace
}  // namespace tavi
