/*
 * Judges from a list of cookies whether a YouTube sign-in is present, and builds the status text
 * and the sign-in address. It keeps no state: the caller passes in the cookies and the current
 * time.
 */
#include "music/YouTubeSignIn.h"

#include <algorithm>
#include <cctype>

#include "base/Edition.h"
#include "base/WebAddress.h"

namespace tavi {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  // Takes unsigned char because std::tolower is undefined for negative values.
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The domain itself or a subdomain, by whole labels: "music.youtube.com" is YouTube's,
// "notyoutube.com" is not.
bool withinDomain(std::string_view cookieDomain, std::string_view domain) {
  if (cookieDomain.starts_with('.')) cookieDomain.remove_prefix(1);
  if (cookieDomain.size() == domain.size()) return sameName(cookieDomain, domain);
  // For "music.youtube.com" against "youtube.com" the byte at 17 - 11 - 1 = 5 is the dot; in
  // "notyoutube.com" the byte at 2 is "t".
  return cookieDomain.size() > domain.size() && cookieDomain[cookieDomain.size() - domain.size() - 1] == '.' &&
         sameName(cookieDomain.substr(cookieDomain.size() - domain.size()), domain);
}

}  // namespace

bool YouTubeSignIn::signedIn(const std::vector<WebCookie>& cookies, Date now) {
  return std::ranges::any_of(cookies, [now](const WebCookie& cookie) {
    // A cookie without an expiry counts; one that expires exactly now does not.
    return withinDomain(cookie.domain, mainDomain) && cookie.name == cookieName &&
           (!cookie.expires || *cookie.expires > now);
  });
}

std::string YouTubeSignIn::statusText(std::optional<bool> loggedIn) {
  if (!loggedIn) return loc("유튜브: 확인 중", "YouTube: checking");
  return *loggedIn ? loc("유튜브: 로그인됨", "YouTube: signed in") : loc("유튜브: 로그인 안 됨", "YouTube: not signed in");
}

std::string YouTubeSignIn::loginURL(std::string_view accountsHost, std::string_view youTubeHost) {
  // The return address is encoded because it is a query value itself.
  return WebAddress::url(accountsHost, "/ServiceLogin?service=youtube&continue=" +
                                           WebAddress::queryValue(WebAddress::url(youTubeHost, "/")));
}

}  // namespace tavi
