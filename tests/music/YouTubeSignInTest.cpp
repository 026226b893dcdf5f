/*
 * Checks how a list of cookies becomes a yes or no for the YouTube sign-in, and which status text
 * and login address go with it. The cookie test passes in a fixed moment instead of reading the
 * clock, so its expiry cases give the same result on any day. The status test compares with the
 * wording of the running edition.
 */
#include "music/YouTubeSignIn.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Edition.h"

using namespace tavi;

namespace {

// 2026-01-01 12:00:00 UTC.
constexpr Date now = 1767268800;
// Date counts seconds, so a day is 86400 of them.
constexpr Date day = 24 * 60 * 60;

std::string inEdition(std::string_view kr, std::string_view en) {
  return std::string(Edition::current().isGlobal() ? en : kr);
}

TEST(YouTubeSignInTest, SignInCookie) {
  struct Case {
    const char* name;
    std::vector<WebCookie> cookies;
    bool signedIn;
  };
  const WebCookie valid{".youtube.com", "LOGIN_INFO", now + 365 * day};
  const Case cases[] = {
      {"valid", {valid}, true},
      {"no cookies", {}, false},
      {"no expiry", {{".youtube.com", "LOGIN_INFO", std::nullopt}}, true},
      {"expired yesterday", {{".youtube.com", "LOGIN_INFO", now - day}}, false},
      {"expires this instant", {{".youtube.com", "LOGIN_INFO", now}}, false},
      {"expires in a second", {{".youtube.com", "LOGIN_INFO", now + 1}}, true},
      {"host-only cookie", {{"youtube.com", "LOGIN_INFO", std::nullopt}}, true},
      {"subdomain", {{"www.youtube.com", "LOGIN_INFO", std::nullopt}}, true},
      {"domain in capitals", {{".YouTube.COM", "LOGIN_INFO", std::nullopt}}, true},
      {"other domain", {{".google.com", "LOGIN_INFO", std::nullopt}}, false},
      {"domain that merely ends in the letters", {{"notyoutube.com", "LOGIN_INFO", std::nullopt}}, false},
      {"youtube.com as a subdomain elsewhere", {{"youtube.com.evil.example", "LOGIN_INFO", std::nullopt}}, false},
      {"empty domain", {{"", "LOGIN_INFO", std::nullopt}}, false},
      {"wrong name", {{".youtube.com", "SID", std::nullopt}}, false},
      {"name in other case", {{".youtube.com", "login_info", std::nullopt}}, false},
      {"name with more", {{".youtube.com", "LOGIN_INFO_OLD", std::nullopt}}, false},
      {"one valid among others",
       {{".google.com", "SID", std::nullopt}, {".youtube.com", "LOGIN_INFO", now - day}, valid},
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(YouTubeSignIn::signedIn(c.cookies, now), c.signedIn) << c.name;
}

TEST(YouTubeSignInTest, StatusTextPerEdition) {
  // An empty optional is a third state with its own text, not a form of false.
  EXPECT_EQ(YouTubeSignIn::statusText(std::nullopt), inEdition("유튜브: 확인 중", "YouTube: checking"));
  EXPECT_EQ(YouTubeSignIn::statusText(true), inEdition("유튜브: 로그인됨", "YouTube: signed in"));
  EXPECT_EQ(YouTubeSignIn::statusText(false), inEdition("유튜브: 로그인 안 됨", "YouTube: not signed in"));
}

TEST(YouTubeSignInTest, LoginURLComesBackToYouTube) {
  EXPECT_EQ(YouTubeSignIn::loginURL("accounts.google.com", "www.youtube.com"),
            "https://accounts.google.com/ServiceLogin?service=youtube&continue=https%3A%2F%2Fwww.youtube.com%2F");
  // A test server on loopback is spoken to without TLS, in both places.
  EXPECT_EQ(YouTubeSignIn::loginURL("127.0.0.1:8080", "127.0.0.1:9090"),
            "http://127.0.0.1:8080/ServiceLogin?service=youtube&continue=http%3A%2F%2F127.0.0.1%3A9090%2F");
}

}  // namespace
