#include "base/DisplayInfo.h"

#include <gtest/gtest.h>

using namespace tavi;

namespace {

TEST(DisplayInfo, AWindowCoversTheDisplayGiveOrTakeAPoint) {
  const DisplayInfo projector{.frame = {1440, 0, 1920, 1080}};
  struct Case {
    const char* what;
    Rect window;
    bool covers;
  };
  const Case cases[] = {
      {"exactly", {1440, 0, 1920, 1080}, true},
      {"larger", {1440, 0, 3000, 2000}, true},
      {"half a point off and short", {1440.5, -0.5, 1919.5, 1079.5}, true},
      {"a point off", {1441, 0, 1920, 1080}, false},
      {"a point too narrow", {1440, 0, 1918.9, 1080}, false},
      {"below the menu bar", {1440, 25, 1920, 1055}, false},
      {"on the display beside it", {0, 0, 1920, 1080}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(projector.coveredBy(c.window), c.covers) << c.what;
}

}  // namespace
