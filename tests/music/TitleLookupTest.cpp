/*
 * Checks the three steps of a title lookup without touching the network: building the request
 * address, turning a video identifier into a watch page link, and reading the title from the
 * reply. The address and reply steps are static functions tested with plain strings. The middle
 * one runs on a subclass that records the link and answers at once.
 */
#include "music/TitleLookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BuildConfig.h"

namespace tavi {
namespace {

// Left unencoded, its & and # would end the outer url value early.
const std::string playlistWatch = "https://www.youtube.com/watch?v=Ab3_-xYz789&list=PLabcdefghij&t=1#x";

// A plus sign becomes %2B and a space %20, so the two stay distinct; 한 is escaped as its three
// UTF-8 bytes.
TEST(TitleLookupTest, LinkTravelsAsOneEncodedValue) {
  EXPECT_EQ(TitleLookup::requestURL("www.youtube.com", playlistWatch),
            "https://www.youtube.com/oembed?url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DAb3_-xYz789"
            "%26list%3DPLabcdefghij%26t%3D1%23x&format=json");
  EXPECT_EQ(TitleLookup::requestURL("www.youtube.com", "https://youtu.be/x?q=a+b c/한"),
            "https://www.youtube.com/oembed?url=https%3A%2F%2Fyoutu.be%2Fx%3Fq%3Da%2Bb%20c%2F%ED%95%9C&format=json");
}

// The last three hosts only begin like loopback ones. A bare prefix test would send them over
// plain http.
TEST(TitleLookupTest, OnlyLoopbackIsAskedWithoutTLS) {
  const std::pair<std::string, std::string> cases[] = {
      {"www.youtube.com", "https://www.youtube.com/"},
      {"127.0.0.1:8080", "http://127.0.0.1:8080/"},
      {"localhost:9", "http://localhost:9/"},
      {"[::1]:80", "http://[::1]:80/"},
      {"127.0.0.1.example.com", "https://127.0.0.1.example.com/"},
      {"localhost.example.com:80", "https://localhost.example.com:80/"},
      {"[::1.example.com", "https://[::1.example.com/"},
  };
  for (const auto& [host, start] : cases) {
    SCOPED_TRACE(host);
    EXPECT_TRUE(TitleLookup::requestURL(host, "x").starts_with(start)) << TitleLookup::requestURL(host, "x");
  }
}

// The override calls done before returning, so title is set by the time it is checked.
TEST(TitleLookupTest, VideoIdentifierIsAskedAboutByItsWatchPage) {
  struct RecordingLookup : TitleLookup {
    void fetchYouTubeTitle(const std::string& url, Done done) override {
      urls.push_back(url);
      done("title");
    }
    std::vector<std::string> urls;
  } lookup;
  std::optional<std::string> title;
  lookup.fetchYouTubeVideoTitle("Ab3_-xYz789", [&](std::optional<std::string> t) { title = t; });
  const std::string watchPage = "https://" + std::string(build::youTubeHost) + "/watch?v=Ab3_-xYz789";
  EXPECT_EQ(lookup.urls, std::vector<std::string>{watchPage});
  EXPECT_EQ(title, "title");
}

// The title is passed on untrimmed, and an empty string is still a title, distinct from none. The
// last body is not valid UTF-8, so it counts as unreadable JSON.
TEST(TitleLookupTest, ReadsOnlyAStringTitleOfAnObject) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"({"title":"Clair de Lune","author_name":"x"})", "Clair de Lune"},
      {R"({"title":"  spaced\tout \u00e9\ud55c "})", "  spaced\tout é한 "},
      {R"({"title":""})", ""},
      {R"({"title":42})", std::nullopt},
      {R"({"title":null})", std::nullopt},
      {R"({"title":["a"]})", std::nullopt},
      {R"({"author_name":"x"})", std::nullopt},
      {R"(["title"])", std::nullopt},
      {R"("title")", std::nullopt},
      {R"({"title":"cut)", std::nullopt},
      {"<!DOCTYPE html><html><body>404 Not Found</body></html>", std::nullopt},
      {"", std::nullopt},
      {"{\"title\":\"\xFF\"}", std::nullopt},
  };
  for (const auto& [body, expected] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(TitleLookup::titleFrom(body), expected);
  }
}

}  // namespace
}  // namespace tavi
