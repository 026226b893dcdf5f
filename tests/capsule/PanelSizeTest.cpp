/*
 * Checks the panel size: the hover size, or the rest size if that is wider, plus 2 × 20 margin and
 * 4 slack, rounded up, so 100.2 gives 145; a capsule without usable size leaves only 44 × 44.
 */
#include "capsule/PanelSize.h"

#include <gtest/gtest.h>

using namespace tavi;

namespace {

TEST(PanelSize, FitsTheLargerCapsuleWithMarginsAndSlack) {
  struct Case {
    const char* what;
    Size hover;
    Size cap;
    Size panel;
  };
  const Case cases[] = {
      {"the hover size when it is at least as wide", {200, 90}, {200, 60}, {244, 134}},
      {"the rest size when hovering would be narrower", {150, 90}, {200, 60}, {244, 104}},
      {"fractions round up", {0, 0}, {100.2, 30.5}, {145, 75}},
      {"nothing reported yet", {0, 0}, {0, 0}, {44, 44}},
      {"a hover size under one point is no size", {0.5, 80}, {0, 0}, {44, 44}},
      {"a capsule with no height", {0, 0}, {120, 0}, {44, 44}},
  };
  for (const Case& c : cases) EXPECT_EQ(PanelSize::size(c.hover, c.cap, 20), c.panel) << c.what;
}

}  // namespace
