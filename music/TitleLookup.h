#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavi {

// Asks YouTube's oEmbed endpoint for a video's title. The HTTP exchange belongs to the
// platform; the request address and the reading of the answer are decided here.
class TitleLookup {
 public:
  // Called exactly once, on the main thread, with the title as received or none.
  using Done = std::function<void(std::optional<std::string> title)>;

  static constexpr std::chrono::milliseconds timeout{8000};
  // An oEmbed answer is a few hundred bytes; a larger one, or a longer chain of redirects, is
  // refused as a failed lookup.
  static constexpr std::size_t maxAnswerBytes = 64 * 1024;
  static constexpr int maxRedirects = 3;

  virtual ~TitleLookup() = default;

  // Any YouTube link: a video, a short link, a playlist link with a video.
  virtual void fetchYouTubeTitle(const std::string& url, Done done) = 0;
  // A video by its identifier, through its watch page.
  void fetchYouTubeVideoTitle(std::string_view videoID, Done done);

  static std::string watchURL(std::string_view videoID);
  // The oEmbed address on `host` (name and optional port) asking about `link`, which travels
  // as one encoded query value. Only a test server on loopback is spoken to without TLS.
  static std::string requestURL(std::string_view host, std::string_view link);
  // The string member "title" of a JSON object; none for anything else (an HTML error page,
  // a title of another type, no body at all).
  static std::optional<std::string> titleFrom(std::string_view body);
};

}  // namespace tavi
