/*
 * Checks how pasted text turns into a video identifier, a list identifier and a link, and which
 * message the user gets when the text is refused. Tables of Case rows go through expectParsed,
 * which runs parsePlaylistInput and compares the whole result, so a wrong url fails a row just as
 * a wrong id does. Expected values come from videoLink and listLink, which differ in whether id is
 * filled in. The last two tests call the separate extractors and playlistInputError directly.
 */
#include "music/PlaylistLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/Edition.h"

namespace tavi {

// GoogleTest finds this through argument-dependent lookup, so it stays outside the unnamed
// namespace below; otherwise a failed comparison would print raw bytes. The quotes tell a list
// named none from a missing list.
void PrintTo(const PlaylistLink& link, std::ostream* out) {
  *out << "{id \"" << link.id << "\", list " << (link.list ? '"' + *link.list + '"' : "none") << ", url \""
       << link.url << "\"}";
}

namespace {

// Eleven characters mixing both cases, digits, underscore and hyphen. The refusal rows vary this
// value by one character.
const std::string video = "Ab3_-xYz789";
const std::string longList = "PLabcdefghijklmnopqrstuvwxyz012345";  // 34 characters, as YouTube's are
// Ten characters, the shortest accepted list; a nine-character one is refused in
// WatchAndPlaylistLinks.
const std::string shortestList = "PLabcdefgh";

struct Case {
  std::string input;
  std::optional<PlaylistLink> expected;
};

PlaylistLink videoLink(std::string url, std::optional<std::string> list = std::nullopt) {
  return {.id = video, .list = std::move(list), .url = std::move(url)};
}

// Leaves id at its default, which is how a result with a list but no usable video looks.
PlaylistLink listLink(std::string url, std::string list) { return {.list = std::move(list), .url = std::move(url)}; }

// All rows share one EXPECT_EQ, so the trace is what names the failing input. A failed row does
// not stop the ones after it.
void expectParsed(const std::vector<Case>& cases) {
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE("input: \"" + input + "\"");
    EXPECT_EQ(parsePlaylistInput(input), expected);
  }
}

// The near misses have twelve characters, ten characters, and eleven ending in an exclamation
// mark. The last youtu.be row has a valid v item, which that host ignores: its first path piece,
// watch, is no identifier.
TEST(PlaylistLinkTest, RefusesTextThatNamesNothing) {
  for (std::string input : {"", "  \t\n", "\u3000\u2028", "hello world", "Ab3_-xYz7890", "Ab3_-xYz78", "Ab3_-xYz78!",
                            "https://example.com/watch?v=Ab3_-xYz789", "https://www.youtube.com/",
                            "https://www.youtube.com/feed/subscriptions", "https://youtu.be/",
                            "https://youtu.be/watch?v=Ab3_-xYz789"}) {
    SCOPED_TRACE("input: \"" + input + "\"");
    EXPECT_EQ(parsePlaylistInput(input), std::nullopt);
  }
}

// The url of a bare identifier is the trimmed identifier itself, not a watch page address, so
// callers can't assume that url has a scheme.
TEST(PlaylistLinkTest, BareIdentifierIsTheVideoAndTheLink) {
  expectParsed({{video, videoLink(video)}, {" \t" + video + "\n", videoLink(video)}});
}

// The prefix is added after trimming, and trimming also takes the no-break space. In the
// upper-case rows nothing is prefixed: without a host the v item is worthless, but the list item
// is still read and the link comes back as typed.
TEST(PlaylistLinkTest, LinksWithoutSchemeGainHttps) {
  expectParsed({
      {"www.youtube.com/watch?v=" + video, videoLink("https://www.youtube.com/watch?v=" + video)},
      {"youtube.com/watch?v=" + video + "&list=" + longList,
       videoLink("https://youtube.com/watch?v=" + video + "&list=" + longList, longList)},
      {"youtu.be/" + video, videoLink("https://youtu.be/" + video)},
      {"\n  m.youtube.com/watch?v=" + video + " \u00A0", videoLink("https://m.youtube.com/watch?v=" + video)},
      // The containment test is case-sensitive, so this stays a path with no host.
      {"WWW.YOUTUBE.COM/watch?v=" + video, std::nullopt},
      {"WWW.YOUTUBE.COM/playlist?list=" + longList, listLink("WWW.YOUTUBE.COM/playlist?list=" + longList, longList)},
  });
}

// The url keeps the text as typed, including an upper-case scheme and percent escapes. Only the
// extracted values are decoded: %76 is v and %50 is P, so %50Labcdefgh yields the ten-character
// PLabcdefgh. A list after # belongs to the fragment and is not read.
TEST(PlaylistLinkTest, WatchAndPlaylistLinks) {
  const std::string watch = "https://www.youtube.com/watch?v=" + video;
  expectParsed({
      {watch, videoLink(watch)},
      {"HTTPS://www.youtube.com/watch?v=" + video, videoLink("HTTPS://www.youtube.com/watch?v=" + video)},
      {watch + "&list=" + longList + "&index=3&t=42s&si=tr4ck",
       videoLink(watch + "&list=" + longList + "&index=3&t=42s&si=tr4ck", longList)},
      {"https://www.youtube.com/watch?list=" + longList + "&v=" + video,
       videoLink("https://www.youtube.com/watch?list=" + longList + "&v=" + video, longList)},
      {"https://www.youtube.com/playlist?list=" + longList,
       listLink("https://www.youtube.com/playlist?list=" + longList, longList)},
      {"https://www.youtube.com/playlist?list=" + shortestList,
       listLink("https://www.youtube.com/playlist?list=" + shortestList, shortestList)},
      {"https://www.youtube.com/playlist?list=PLabcdefg", std::nullopt},
      {"https://www.youtube.com/playlist?list=" + shortestList + "!", std::nullopt},
      {"https://www.youtube.com/playlist?list", std::nullopt},
      // Only the first "list" item counts.
      {"https://www.youtube.com/playlist?list=short&list=" + longList, std::nullopt},
      // Names and values are percent-decoded; names are case-sensitive.
      {"https://www.youtube.com/watch?%76=" + video + "&list=%50Labcdefgh",
       videoLink("https://www.youtube.com/watch?%76=" + video + "&list=%50Labcdefgh", shortestList)},
      {"https://www.youtube.com/watch?V=" + video, std::nullopt},
      {watch + "#list=" + longList, videoLink(watch + "#list=" + longList)},
  });
}

// Zz9_-Zz9_- has ten characters and is malformed; a further Z makes it valid. In the second row
// the malformed first item decides, so the good identifier after it is not tried.
TEST(PlaylistLinkTest, FirstVideoItemWithValueDecides) {
  const std::string embed = "https://www.youtube.com/embed/" + video;
  expectParsed({
      {"https://www.youtube.com/watch?v=" + video + "&v=Zz9_-Zz9_-Z",
       videoLink("https://www.youtube.com/watch?v=" + video + "&v=Zz9_-Zz9_-Z")},
      {"https://www.youtube.com/watch?v=Zz9_-Zz9_-&v=" + video, std::nullopt},
      // A malformed video item does not fall back to the path, but a list still counts.
      {embed + "?v=Zz9_-Zz9_-", std::nullopt},
      {embed + "?v=", std::nullopt},
      {embed + "?v=Zz9_-Zz9_-&list=" + longList, listLink(embed + "?v=Zz9_-Zz9_-&list=" + longList, longList)},
      // An item written without "=" leaves the decision to the path.
      {embed + "?v", videoLink(embed + "?v")},
      {embed + "?feature=share", videoLink(embed + "?feature=share")},
  });
}

// Each of the five hosts is combined with the four keywords, and the mixed-case host shows that
// host names compare without regard to case.
TEST(PlaylistLinkTest, PathsThatNameAVideo) {
  std::vector<Case> cases;
  for (std::string host : {"www.youtube.com", "www.youtube-nocookie.com", "m.youtube.com", "music.youtube.com",
                           "YouTube.com"}) {
    for (std::string keyword : {"embed", "shorts", "live", "v"}) {
      const std::string url = "https://" + host + "/" + keyword + "/" + video;
      cases.push_back({url, videoLink(url)});
    }
    cases.push_back({"https://" + host + "/watch/" + video, std::nullopt});
    // Twelve characters in the path are refused, not cut down to the first eleven.
    cases.push_back({"https://" + host + "/embed/" + video + "x", std::nullopt});
  }
  // Empty path pieces are skipped, so doubled and trailing slashes do no harm, and the url still
  // keeps them.
  const std::string spaced = "https://www.youtube.com//shorts//" + video + "/";
  cases.push_back({spaced, videoLink(spaced)});
  // An identifier directly after the host counts on youtu.be only.
  cases.push_back({"https://www.youtube.com/" + video, std::nullopt});
  expectParsed(cases);
}

// Later pieces are ignored in both directions: they don't spoil a good first piece, and they can't
// rescue a bad one, as with embed before the identifier.
TEST(PlaylistLinkTest, ShortLinksReadOnlyTheirFirstPathPiece) {
  const std::string shortLink = "https://youtu.be/" + video;
  expectParsed({
      {shortLink, videoLink(shortLink)},
      {shortLink + "?si=AbCdEfGhIjKl&t=42", videoLink(shortLink + "?si=AbCdEfGhIjKl&t=42")},
      {shortLink + "/more/pieces", videoLink(shortLink + "/more/pieces")},
      {"https://YOUTU.BE/" + video, videoLink("https://YOUTU.BE/" + video)},
      {shortLink + "?list=" + longList, videoLink(shortLink + "?list=" + longList, longList)},
      {"https://youtu.be/embed/" + video, std::nullopt},
  });
}

// A list is accepted from whatever host, a video is not. The last host contains youtube.com as
// text, so matching hosts by substring would wrongly accept it.
TEST(PlaylistLinkTest, OtherHostsCountOnlyForTheirList) {
  expectParsed({
      {"https://example.com/watch?v=" + video + "&list=" + longList,
       listLink("https://example.com/watch?v=" + video + "&list=" + longList, longList)},
      {"https://example.com/embed/" + video, std::nullopt},
      {"https://notyoutube.com.example/watch?v=" + video, std::nullopt},
  });
}

// One bad character or escape rejects the whole text, even when its v item is valid. In the last
// row the list is well formed too, but a scheme can't begin with a digit, so nothing is read from
// it.
TEST(PlaylistLinkTest, TextThatIsNoURLLeavesOnlyTheBareRule) {
  expectParsed({
      {"https://www.youtube.com/watch?v=" + video + " now", std::nullopt},
      {"https://www.you tube.com/watch?v=" + video, std::nullopt},
      {"https://www.youtube.com/watch?v=" + video + "&list=" + longList + "\"", std::nullopt},
      {"https://www.youtube.com/watch?v=" + video + "&list=%ZZ", std::nullopt},
      {"https://www.youtube.com/watch?v=" + video + "&list=\xED\x95\x9C", std::nullopt},
      {"1ab:c/d?list=" + longList, std::nullopt},
  });
}

// A list has no bare form: longList alone gives nothing, while a relative link with a list item is
// enough.
TEST(PlaylistLinkTest, ExtractorsReadTrimmedText) {
  EXPECT_EQ(youTubeID("\t" + video + " "), video);
  EXPECT_EQ(youTubeID(" https://youtu.be/" + video + "\n"), video);
  EXPECT_EQ(youTubeListID(" https://example.com/?list=" + longList + "\n"), longList);
  EXPECT_EQ(youTubeListID("watch?list=" + longList), longList);
  EXPECT_EQ(youTubeListID(longList), std::nullopt);
}

TEST(PlaylistLinkTest, ErrorTellsWhetherTheLinkIsYouTubes) {
  // The expected texts follow the running edition, so the test holds in both language variants.
  const std::string notYouTube = Edition::current().isGlobal()
                                     ? "That's not a YouTube link. Copy a YouTube video link and paste it"
                                     : "유튜브 주소가 아니에요. 유튜브 영상 주소를 복사해 붙여 넣어 주세요";
  const std::string noVideo =
      Edition::current().isGlobal()
          ? "That's not a video or playlist link. Open the video on YouTube, then copy the link"
          : "영상이나 재생목록 주소가 아니에요. 유튜브에서 영상을 연 뒤 주소를 복사해 주세요";
  // The host picks the message: a YouTube host without a video gets noVideo, even without a
  // scheme, in mixed case or with spaces around it.
  const std::pair<std::string, std::string> cases[] = {
      {"", notYouTube},
      {"hello", notYouTube},
      {"https://vimeo.com/12345", notYouTube},
      {"https://www.youtube.com/feed/subscriptions", noVideo},
      {"HTTPS://WWW.YOUTUBE.COM/", noVideo},
      {"  Youtu.Be/ ", noVideo},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE("input: \"" + input + "\"");
    EXPECT_EQ(playlistInputError(input), expected);
  }
}

}  // namespace
}  // namespace tavi
