#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "capsule/BackdropMatte.h"

using namespace tavi;

namespace {

std::uint32_t argb(int a, int r, int g, int b) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
         static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// A premultiplied pixel drawn over an opaque backdrop of one grey level, as cairo rounds it.
std::uint32_t over(std::uint32_t pixel, int backdrop) {
  const int alpha = static_cast<int>(pixel >> 24);
  std::uint32_t result = 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const int c = static_cast<int>((pixel >> shift) & 0xFF) + (backdrop * (255 - alpha) + 127) / 255;
    result |= static_cast<std::uint32_t>(c) << shift;
  }
  return result;
}

}  // namespace

TEST(BackdropMatteTest, RecoversEachPixelFromItsTwoBackdrops) {
  const struct {
    const char* what;
    std::uint32_t pixel;
  } cases[] = {
      {"nothing drawn", argb(0, 0, 0, 0)},
      {"opaque white text", argb(255, 255, 255, 255)},
      {"the capsule's dark glass", argb(219, 14, 17, 24)},
      {"the red of five minutes left", argb(230, 75, 13, 13)},
      {"a faint white border", argb(41, 41, 41, 41)},
      {"an anti-aliased edge of amber", argb(96, 96, 75, 26)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BackdropMatte::recover(over(c.pixel, 0), over(c.pixel, 255)), c.pixel) << c.what;
}

TEST(BackdropMatteTest, PassesThroughWhatWasNotDrawnOverTheBackdrop) {
  // A page that draws itself once: transparent where it draws nothing, opaque where it draws,
  // with nothing under its mirror line.
  EXPECT_EQ(BackdropMatte::recover(argb(0, 0, 0, 0), 0), argb(0, 0, 0, 0));
  EXPECT_EQ(BackdropMatte::recover(argb(128, 60, 0, 0), 0), argb(128, 60, 0, 0));
  EXPECT_EQ(BackdropMatte::recover(argb(255, 255, 0, 0), 0), argb(255, 255, 0, 0));
}

TEST(BackdropMatteTest, KeepsColoursWithinTheirAlphaWhenRoundingDisagrees) {
  // Channels that disagree by a unit of rounding never give a colour brighter than its alpha.
  const std::uint32_t pixel = BackdropMatte::recover(argb(255, 250, 250, 200), argb(255, 255, 255, 255));
  const int alpha = static_cast<int>(pixel >> 24);
  for (int shift = 0; shift < 24; shift += 8) EXPECT_LE(static_cast<int>((pixel >> shift) & 0xFF), alpha);
}

TEST(BackdropMatteTest, RecoversARowPixelByPixel) {
  const std::vector<std::uint32_t> row = {argb(0, 0, 0, 0), argb(219, 14, 17, 24), argb(255, 255, 255, 255)};
  std::vector<std::uint32_t> black, white, out(row.size());
  for (std::uint32_t p : row) {
    black.push_back(over(p, 0));
    white.push_back(over(p, 255));
  }
  BackdropMatte::recoverRow(black.data(), white.data(), out.data(), static_cast<int>(row.size()));
  EXPECT_EQ(out, row);
}
