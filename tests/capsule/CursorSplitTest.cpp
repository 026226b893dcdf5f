/*
 * Checks how button areas are cut out of a rectangle so that the pieces left over do not overlap.
 */
#include "capsule/CursorSplit.h"

#include <gtest/gtest.h>

using namespace tavi;

namespace {

struct SplitCase {
  const char* what;
  Rect rect;
  std::vector<Rect> cuts;
  std::vector<Rect> pieces;
};

TEST(CursorSplit, CutsButtonsOutOfTheGrabZone) {
  const Rect body{0, 0, 100, 40};
  // Rectangles are x, y, width, height, and the order of the pieces is compared too. Cutting {60,
  // 10, 10, 10} from the body leaves the full-width bands from y 20 to 40 and 0 to 10, then the
  // middle band's sides, 60 and 30 wide.
  const SplitCase cases[] = {
      {"one button: bands past it first, then its sides", body, {{60, 10, 10, 10}},
       {{0, 20, 100, 20}, {0, 0, 100, 10}, {0, 10, 60, 10}, {70, 10, 30, 10}}},
      {"a cut outside leaves the rectangle", body, {{200, 10, 10, 10}}, {body}},
      {"a cut that only touches an edge has no area", body, {{100, 0, 10, 40}}, {body}},
      {"two buttons side by side split the middle band only", body, {{10, 10, 10, 10}, {30, 10, 10, 10}},
       {{0, 20, 100, 20}, {0, 0, 100, 10}, {0, 10, 10, 10}, {20, 10, 10, 10}, {40, 10, 60, 10}}},
      {"a cut over the corner is clipped to the rectangle", body, {{90, -5, 20, 20}},
       {{0, 15, 100, 25}, {0, 0, 90, 15}}},
      {"a cut over everything leaves nothing", body, {{-1, -1, 102, 42}}, {}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(CursorSplit::grab(c.rect, c.cuts), c.pieces) << c.what;
}

}  // namespace
