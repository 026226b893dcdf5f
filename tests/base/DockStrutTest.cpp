/*
 * Checks how the space that docks reserve along the desktop's edges becomes a workarea for each
 * display, and how such a reservation is read from a list of numbers. Two displays of unequal
 * height share one desktop, so a row of the table shows both what shrinks and what must stay
 * whole. The reading test feeds a parsed strut back into the same calculation.
 */
#include "base/DockStrut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavi {
namespace {

// A laptop screen of 1280 × 800 at the left and a projector of 1920 × 1080 at its right.
constexpr Size kDesktop{3200, 1080};
constexpr Rect kLaptop{0, 0, 1280, 800};
constexpr Rect kProjector{1280, 0, 1920, 1080};

DockStrut top(double height, double fromX, double toX) {
  return {.top = height, .topStartX = fromX, .topEndX = toX};
}

TEST(DockStrutTest, ADockTakesOnlyTheDisplaysItReaches) {
  struct Case {
    std::string name;
    std::vector<DockStrut> struts;
    Rect laptop;
    Rect projector;
  };
  // Depth counts from the desktop's bottom at 1080, not the laptop's at 800: the first 280 points
  // lie below the laptop and 48 reach into it, leaving 800 - 48 = 752.
  const DockStrut bottomOfLaptop{.bottom = 280 + 48, .bottomStartX = 0, .bottomEndX = 1279};
  const Case cases[] = {
      {"none", {}, kLaptop, kProjector},
      {"a top panel on the laptop", {top(32, 0, 1279)}, {0, 32, 1280, 768}, kProjector},
      {"a top panel on the projector", {top(40, 1280, 3199)}, kLaptop, {1280, 40, 1920, 1040}},
      {"across both", {top(24, 0, 3199)}, {0, 24, 1280, 776}, {1280, 24, 1920, 1056}},
      // The desktop's bottom edge is the projector's; the laptop's ends 280 points higher.
      {"a bottom panel on the laptop", {bottomOfLaptop}, {0, 0, 1280, 752}, kProjector},
      {"the larger of two", {top(24, 0, 1279), top(48, 0, 600)}, {0, 48, 1280, 752}, kProjector},
      {"left and right",
       {{.left = 60, .right = 70, .leftStartY = 0, .leftEndY = 799, .rightStartY = 0, .rightEndY = 1079}},
       {60, 0, 1220, 800},
       {1280, 0, 1850, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DockStrut::workarea(kLaptop, kDesktop, c.struts), c.laptop);
    EXPECT_EQ(DockStrut::workarea(kProjector, kDesktop, c.struts), c.projector);
  }
}

TEST(DockStrutTest, ReadsBothFormsOfTheProperty) {
  // Index 2 is the depth at the top, and indexes 8 and 9 are where it starts and ends.
  EXPECT_EQ(DockStrut::fromValues({0, 0, 32, 0, 0, 0, 0, 0, 0, 1279, 0, 0}, kDesktop), top(32, 0, 1279));
  // The older form spans whole edges.
  const auto whole = DockStrut::fromValues({0, 0, 32, 0}, kDesktop);
  ASSERT_TRUE(whole);
  EXPECT_EQ(DockStrut::workarea(kProjector, kDesktop, {*whole}), (Rect{1280, 32, 1920, 1048}));
  EXPECT_EQ(DockStrut::fromValues({}, kDesktop), std::nullopt);
  EXPECT_EQ(DockStrut::fromValues({1, 2, 3}, kDesktop), std::nullopt);
}

}  // namespace
}  // namespace tavi
