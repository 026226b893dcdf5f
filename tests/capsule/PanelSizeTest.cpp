/*
 * Runs a table of hover and rest sizes through PanelSize::size and compares each panel size
 * exactly, with no window or display needed.
 */
#include "capsule/PanelSize.h"

#include <gtest/gtest.h>

using namespace tavi;

namespace {

TEST(PanelSize, FitsWhatIsDrawnWithMarginsAndSlack) {
  struct Case {
    const char* what;
    // Rows are filled by position and both sizes share a type, so swapping hover and cap here
    // would still compile.
    Size hover;
    Size cap;
    bool hovered;
    Size panel;
  };
  // Each side is the drawn size plus two margins of 20 and 4 of slack, rounded up: 100.2 + 44 =
  // 144.2 gives 145. A hover narrower than the capsule is dropped whole, height included, hence
  // 104 and not 134.
  const Case cases[] = {
      {"at rest: the capsule alone, though the hover size is known", {200, 90}, {200, 60}, false, {244, 104}},
      {"hovered: the capsule and its bar", {200, 90}, {200, 60}, true, {244, 134}},
      {"hovered with a bar wider than the capsule", {260, 90}, {200, 60}, true, {304, 134}},
      {"at rest with a bar wider than the capsule", {260, 90}, {200, 60}, false, {244, 104}},
      {"hovered, but hovering would be narrower: the rest size", {150, 90}, {200, 60}, true, {244, 104}},
      {"hovered, the small form: its own size", {80, 50}, {80, 50}, true, {124, 94}},
      {"fractions round up", {0, 0}, {100.2, 30.5}, false, {145, 75}},
      {"hovered fractions round up", {100.2, 60.1}, {100.2, 30.5}, true, {145, 105}},
      {"nothing reported yet", {0, 0}, {0, 0}, false, {44, 44}},
      {"nothing reported yet, hovered", {0, 0}, {0, 0}, true, {44, 44}},
      {"a hover size under one point is no size", {0.5, 80}, {0, 0}, true, {44, 44}},
      {"a capsule with no height", {0, 0}, {120, 0}, false, {44, 44}},
  };
  for (const Case& c : cases) EXPECT_EQ(PanelSize::size(c.hover, c.cap, 20, c.hovered), c.panel) << c.what;
}

}  // namespace
