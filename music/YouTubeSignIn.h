#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/PlaylistLink.h"
#include "music/WebCookie.h"
#include "timer/Date.h"

namespace tavi {

// The rules of the YouTube sign-in window that need no window: which cookie means the teacher is
// signed in, what the menu says about it, and where signing in starts.
class YouTubeSignIn {
 public:
  static constexpr std::string_view cookieName = "LOGIN_INFO";
  static constexpr std::string_view mainDomain = PlaylistLink::youTubeHost;
  // Seconds the window stays after a sign-in succeeded, so the teacher sees it happen.
  static constexpr double closeDelay = 1.2;

  // A "LOGIN_INFO" cookie of YouTube's domain or one of its subdomains that has not expired.
  static bool signedIn(const std::vector<WebCookie>& cookies, Date now);
  // None: not checked yet.
  static std::string statusText(std::optional<bool> loggedIn);
  // Google's sign-in page for YouTube, coming back to YouTube's home page; hosts are names with
  // an optional port.
  static std::string loginURL(std::string_view accountsHost, std::string_view youTubeHost);
};

}  // namespace tavi
