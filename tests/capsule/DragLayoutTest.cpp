/*
 * Checks how layoutDrag places the capsule in its panel and splits it into grab and pointing-hand
 * rectangles. The capsule is right-aligned with a margin of kPad, so its left edge is 244 - 20 -
 * 200 = 24. The skin's button rectangles are in page coordinates, while the resulting rectangles
 * count from the capsule's own corner, and cursorAt reads points in that same space.
 */
#include "capsule/DragLayout.h"

#include <gtest/gtest.h>

using namespace tavi;

namespace {

constexpr double kPad = 20;
const Size kContent{244, 134};

// A capsule of 200 × 60 that grows to 200 × 90 on hover, with a 120-wide bar and two minute
// buttons of 20 points, in page coordinates (the capsule's left edge is at x = 24).
SkinRect capsuleRect() {
  SkinRect rect;
  rect.cap = {200, 60};
  rect.hover = {200, 90};
  rect.bar = {120, 30};
  rect.adj = {{154, 40, 20, 20}, {184, 40, 20, 20}};
  return rect;
}

TEST(DragLayout, AtRestTheWholeCapsuleIsGrabbed) {
  const SkinRect rect = capsuleRect();
  const DragLayout layout = layoutDrag(kContent, rect, rect.cap, false, kPad);
  EXPECT_EQ(layout.frame, (Rect{24, 20, 200, 60}));
  EXPECT_TRUE(layout.visible);
  EXPECT_EQ(layout.grabRects, std::vector<Rect>{(Rect{0, 0, 200, 60})});
  EXPECT_TRUE(layout.handRects.empty());
  // The minute buttons are not shown at rest: no pointing hand over them.
  EXPECT_EQ(layout.cursorAt({140, 30}), CursorKind::grab);
}

TEST(DragLayout, HoveredShowsTheHandOverTheBarAndButtons) {
  const SkinRect rect = capsuleRect();
  const DragLayout layout = layoutDrag(kContent, rect, rect.cap, true, kPad);
  EXPECT_EQ(layout.frame, (Rect{24, 20, 200, 90}));
  // The bar is right-aligned under the resting capsule: x = 200 - 120 = 80, y = 60. A button at
  // page (154, 40) loses the frame's origin (24, 20) and lands at (130, 20).
  const std::vector<Rect> hands{{80, 60, 120, 30}, {130, 20, 20, 20}, {160, 20, 20, 20}};
  EXPECT_EQ(layout.handRects, hands);
  // The bands below and above the buttons, then the gaps left of, between and right of them; with
  // the two buttons they tile the 200 × 60 capsule without overlap.
  const std::vector<Rect> grabs{{0, 40, 200, 20}, {0, 0, 200, 20}, {0, 20, 130, 20}, {150, 20, 10, 20},
                                {180, 20, 20, 20}};
  EXPECT_EQ(layout.grabRects, grabs);

  struct Probe {
    Point at;
    std::optional<CursorKind> cursor;
  };
  // (80, 60) is the bar's own corner and counts as on it. (40, 70) lies inside the frame but left
  // of the bar, so it has no cursor at all.
  const Probe probes[] = {
      {{10, 10}, CursorKind::grab},     {{135, 25}, CursorKind::pointer}, {{155, 25}, CursorKind::grab},
      {{165, 39}, CursorKind::pointer}, {{199, 89}, CursorKind::pointer}, {{40, 70}, std::nullopt},
      {{80, 60}, CursorKind::pointer},  {{0, 90}, std::nullopt},
  };
  for (const Probe& p : probes) EXPECT_EQ(layout.cursorAt(p.at), p.cursor) << p.at.x << "," << p.at.y;
}

TEST(DragLayout, TheMinimizedCapsuleIsAllPointingHand) {
  SkinRect rect = capsuleRect();
  rect.mini = true;
  rect.cap = {60, 60};
  rect.hover = {60, 60};
  for (bool hovered : {false, true}) {
    const DragLayout layout = layoutDrag(kContent, rect, rect.cap, hovered, kPad);
    // The right edge stays put when the width shrinks: 244 - 20 - 60 = 164.
    EXPECT_EQ(layout.frame, (Rect{164, 20, 60, 60}));
    EXPECT_EQ(layout.handRects, std::vector<Rect>{(Rect{0, 0, 60, 60})});
    EXPECT_TRUE(layout.grabRects.empty());
    EXPECT_EQ(layout.cursorAt({30, 30}), CursorKind::pointer);
  }
}

TEST(DragLayout, ANarrowerHoverSizeKeepsTheRestSize) {
  SkinRect rect = capsuleRect();
  rect.hover = {150, 90};
  const DragLayout layout = layoutDrag(kContent, rect, rect.cap, true, kPad);
  EXPECT_EQ(layout.frame, (Rect{24, 20, 200, 60}));
  // No bar strip when the capsule keeps its rest size.
  EXPECT_EQ(layout.handRects.size(), 2u);
}

TEST(DragLayout, HiddenUntilTheSkinReportsASize) {
  const DragLayout layout = layoutDrag({44, 44}, SkinRect{}, {0, 0}, false, kPad);
  EXPECT_FALSE(layout.visible);
  EXPECT_EQ(layout.cursorAt({0, 0}), std::nullopt);
}

}  // namespace
