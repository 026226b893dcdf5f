#include "music/PlaylistInput.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/DiagCapture.h"

using namespace tavi;

namespace {

struct NoTitles : TitleLookup {
  void fetchYouTubeTitle(const std::string&, Done) override { ADD_FAILURE() << "a refused link is not looked up"; }
};

}  // namespace

// The text comes from the timer window's page: it is logged quoted, on its own line.
TEST(PlaylistInput, RefusedTextIsLoggedAsJSON) {
  NoTitles titles;
  const test::DiagCapture diag;
  EXPECT_TRUE(applyPlaylistInput("nope\n1999-01-01T00:00:00Z 주소 저장 id=forged", nullptr, titles, {}));
  const std::string written = diag.written();
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
  EXPECT_NE(written.find(" 주소 거절 \"nope\\n1999-01-01T00:00:00Z 주소 저장 id=forged\"\n"), std::string::npos)
      << written;
}
