/*
 * Checks where an OverlayController puts the capsule's panel and how it answers hovering, drags,
 * clicks, slides and changes of display. The SkinBridge is real, while the page, the panel and the
 * displays are fakes. A test sends the skin a size message, moves the fake pointer or calls the
 * panel's handlers, then looks at the panel's frames and zones, the scripts sent to the page and
 * the stored settings. Time is an argument of poll(), so nothing has to wait. Settings and
 * displays come first, then the controller, then the size message that makes the capsule show.
 */
#include "capsule/OverlayController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "base/Edition.h"
#include "base/JsonSettingsStore.h"
#include "tests/support/FakeDisplays.h"
#include "tests/support/FakeOverlayWindow.h"
#include "tests/support/FakePage.h"

using namespace tavi;
using nlohmann::json;
using test::FakeDisplays;
using test::FakeOverlayWindow;
using test::FakePage;

namespace {

// The menu bar is cut from the top of the workarea alone: the projector, 1080 high with 30 of menu
// bar, gets a workarea 1050 high from y = 30.
DisplayInfo display(const std::string& key, Rect frame, double menuBar = 0, bool builtIn = false,
                    bool primary = false) {
  return {key, key, frame, {frame.x, frame.y + menuBar, frame.width, frame.height - menuBar}, builtIn, primary};
}

// The projector lies to the right of the laptop and ends at x = 3360. Its width of 1920 makes the
// base unit 1, so positions in units and distances on the screen are the same numbers there.
const DisplayInfo kLaptop = display("LAPTOP", {0, 0, 1440, 900}, 25, true, true);
const DisplayInfo kProjector = display("PROJECTOR", {1440, 0, 1920, 1080}, 30);

// A capsule of 200 × 60 growing to 200 × 90 on hover, with its bar, volume slider and minute
// buttons; in its panel, 244 × 104 at rest and 244 × 134 hovered, its left edge is at x = 24 and
// its top at y = 20.
json rectMessage() {
  // hh is h plus the bar's bh, 60 + 30. The x and y values count from the panel's corner, so they
  // include the margins of 24 and 20.
  return {{"type", "rect"}, {"w", 200}, {"h", 60},  {"hw", 200}, {"hh", 90},  {"bw", 120}, {"bh", 30},
          {"vx", 104},      {"vy", 90}, {"vw", 110}, {"vh", 10}, {"tx", 124}, {"tw", 80},  {"aw", 20},
          {"ax", 154},      {"bx", 184}, {"ay", 40}};
}

class OverlayControllerTest : public testing::Test {
 protected:
  // Settings a test needs must be stored before this call, since the controller reads its display,
  // place and scale while it is built. Calling it again gives a new controller on the same page,
  // panel and settings.
  void start(std::vector<DisplayInfo> list = {kLaptop, kProjector}) {
    displays.list = std::move(list);
    skin.handleMessage({{"type", "ready"}});
    // The old controller unhooks itself from the skin and the panel when it goes.
    overlay.reset();
    // Without the reset, the new controller would be built before the old one was destroyed, and
    // the old one would then take the new one's hooks away.
    overlay = std::make_unique<OverlayController>(skin, panel, displays, settings);
    overlay->onAction = [this](std::string action) { actions.push_back(action); };
    overlay->onVolume = [this](int volume) { volumes.push_back(volume); };
  }
  void startWithCapsule(std::vector<DisplayInfo> list = {kLaptop, kProjector}) {
    start(std::move(list));
    skin.handleMessage(rectMessage());
  }
  std::optional<json> stored(const std::string& key) const { return settings.value(key); }
  // The point is in the panel's own coordinates and is turned into a screen point with the frame
  // the panel has before the poll, which may then resize it.
  void hoverAt(Point page, double now) {
    panel.pointer = panel.onScreen(page);
    overlay->poll(now);
  }

  FakePage page;
  JsonSettingsStore settings;
  SkinBridge skin{page, settings};
  FakeOverlayWindow panel;
  FakeDisplays displays;
  // Declared after the skin, the panel, the displays and the settings it is built from, so it is
  // destroyed before them and can still unhook itself.
  std::unique_ptr<OverlayController> overlay;
  std::vector<std::string> actions;
  std::vector<int> volumes;
};

// Without a size the capsule counts as 0 by 0 and only the margins are left: 24 and 20 across, 20
// and 24 down, 44 each way.
TEST_F(OverlayControllerTest, BeforeTheSkinReportsASizeThePanelIsSmallAndClickThrough) {
  start();
  EXPECT_EQ(panel.frame().width, 44);
  EXPECT_EQ(panel.frame().height, 44);
  EXPECT_TRUE(panel.clickThrough);
  EXPECT_FALSE(panel.zones.visible);
  // Even with the pointer right over it.
  panel.pointer = panel.onScreen({22, 22});
  overlay->poll(0);
  EXPECT_TRUE(panel.clickThrough);
  EXPECT_FALSE(overlay->hovered());
}

// The capsule's top-right corner belongs 24 from the right edge and 14 below the menu bar, at
// 3336, 44. The panel reaches 20 further right and up, so its frame starts at 3336 - 224 = 3112
// and 44 - 20 = 24.
TEST_F(OverlayControllerTest, DefaultPlaceIsTheTopRightCornerBelowTheMenuBar) {
  startWithCapsule();
  EXPECT_EQ(panel.frame(), (Rect{1440 + 1920 - 24 - 224, 30 + 14 - 20, 244, 104}));
  EXPECT_EQ(page.countContaining("window.tavi&&tavi.setUnit(1.0)"), 1);
}

// The base unit is the width over 1920, here 2, and it scales the distances from the edges too: 24
// becomes 48, and 14 becomes 28 below the 50 points of menu bar.
TEST_F(OverlayControllerTest, PositionAndUnitFollowTheDisplayWidth) {
  const DisplayInfo wide = display("WIDE", {0, 0, 3840, 2160}, 50);
  startWithCapsule({wide});
  EXPECT_EQ(overlay->baseUnit(), 2);
  EXPECT_EQ(page.countContaining("window.tavi&&tavi.setUnit(2.0)"), 1);
  EXPECT_EQ(panel.corner(), (Point{3840 - 48, 50 + 28}));
}

// Under a full-screen window the menu bar takes no room, so the capsule sits at 14 and not at 30 +
// 14 = 44; updateInset() picks up the change back.
TEST_F(OverlayControllerTest, AFullScreenWindowRemovesTheInsetUntilItEnds) {
  displays.fullScreen.insert("PROJECTOR");
  startWithCapsule();
  EXPECT_EQ(overlay->topInset(), 0);
  EXPECT_EQ(panel.corner().y, 14);

  displays.fullScreen.clear();
  overlay->updateInset();
  EXPECT_EQ(overlay->topInset(), 30);
  EXPECT_EQ(panel.corner().y, 44);
}

TEST_F(OverlayControllerTest, InsetFollowsTheDesktopPanelsButNotDuringADrag) {
  startWithCapsule();
  displays.list[1].workarea = {1440, 48, 1920, 1032};
  // From press to release the inset stays frozen at 30, so the edge that a drag is measured from
  // does not shift under it. The update after the release catches up with 48.
  panel.onPress({100, 40}, panel.onScreen({100, 40}));
  overlay->updateInset();
  EXPECT_EQ(overlay->topInset(), 30);
  panel.onRelease({100, 40}, panel.onScreen({100, 40}));
  overlay->updateInset();
  EXPECT_EQ(overlay->topInset(), 48);
  EXPECT_EQ(panel.corner().y, 48 + 14);
}

TEST_F(OverlayControllerTest, PicksTheChosenThenAnExternalThenThePrimaryDisplay) {
  const DisplayInfo laptop2 = display("LAPTOP2", {1440, 0, 1280, 800}, 0, true, false);
  const DisplayInfo builtInPrimary = display("PRIMARY", {0, 900, 1280, 800}, 0, true, true);
  struct Case {
    const char* what;
    std::vector<DisplayInfo> list;
    std::optional<std::string> chosen;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"automatic: the external one", {kLaptop, kProjector}, std::nullopt, "PROJECTOR"},
      {"chosen", {kLaptop, kProjector}, "LAPTOP", "LAPTOP"},
      {"chosen but gone: automatic", {kLaptop, kProjector}, "GONE", "PROJECTOR"},
      {"all built in: the primary", {laptop2, builtInPrimary}, std::nullopt, "PRIMARY"},
      {"all built in, none primary: the first", {laptop2}, std::nullopt, "LAPTOP2"},
      {"no display at all", {}, std::nullopt, std::nullopt},
  };
  // Every case builds its own objects, hiding the fixture's of the same names, because the
  // constructor is what picks the display from the stored key.
  for (const Case& c : cases) {
    JsonSettingsStore store;
    if (c.chosen) store.set("screen", *c.chosen);
    FakePage page;
    SkinBridge skin(page, store);
    FakeOverlayWindow panel;
    FakeDisplays displays;
    displays.list = c.list;
    OverlayController overlay(skin, panel, displays, store);
    const auto& screen = overlay.screen();
    EXPECT_EQ(screen ? std::optional(screen->key) : std::nullopt, c.expected) << c.what;
    // Without a display nothing is shown.
    EXPECT_EQ(panel.frames.empty(), !c.expected) << c.what;
  }
}

// Losing the chosen display does not clear the choice: chosenScreenID() still gives LAPTOP while
// the projector is in use. choose(std::nullopt) removes the key and goes back to the automatic
// pick.
TEST_F(OverlayControllerTest, AChosenDisplayIsKeptWhileUnpluggedAndReturnedTo) {
  start();
  overlay->choose("LAPTOP");
  EXPECT_EQ(stored("screen"), json("LAPTOP"));
  EXPECT_EQ(overlay->screen()->key, "LAPTOP");

  displays.change({kProjector});
  EXPECT_EQ(overlay->screen()->key, "PROJECTOR");
  EXPECT_EQ(overlay->chosenScreenID(), "LAPTOP");

  displays.change({kLaptop, kProjector});
  EXPECT_EQ(overlay->screen()->key, "LAPTOP");

  overlay->choose(std::nullopt);
  EXPECT_EQ(stored("screen"), std::nullopt);
  EXPECT_EQ(overlay->screen()->key, "PROJECTOR");
}

TEST_F(OverlayControllerTest, EachDisplayKeepsItsOwnPosition) {
  startWithCapsule();
  // Offsets count from the press, not from one another, so the last one decides: 24 + 100 = 124
  // from the right and 14 + 50 = 64 from the top.
  panel.gesture({100, 40}, {{-50, 10}, {-100, 50}});
  EXPECT_EQ(overlay->pos(), (CapsulePos{124, 64}));
  EXPECT_EQ(stored("pos.PROJECTOR"), json::array({124.0, 64.0}));

  // Unplugging the projector puts the capsule on the laptop, in its default place there.
  displays.change({kLaptop});
  EXPECT_EQ(overlay->screen()->key, "LAPTOP");
  EXPECT_EQ(overlay->pos(), CapsulePos{});
  // The laptop's base unit is 1440 / 1920 = 0.75, which puts the default place 18 from the right
  // and 10.5 below the menu bar.
  EXPECT_EQ(panel.corner(), (Point{1440 - 24 * 0.75, 25 + 14 * 0.75}));

  displays.change({kLaptop, kProjector});
  EXPECT_EQ(overlay->pos(), (CapsulePos{124, 64}));
  EXPECT_EQ(panel.corner(), (Point{1440 + 1920 - 124, 30 + 64}));
}

TEST_F(OverlayControllerTest, AStoredPositionIsKeptOnTheDisplayAsADragKeepsIt) {
  // The drag room of 360 × 200 units on the projector, below its 30 points of menu bar.
  const double maxR = 1920 - 360;
  const double maxT = 1080 - 30 - 200;
  struct Case {
    json stored;
    CapsulePos pos;
  };
  // Numbers out of range go to the nearest edge, so 1560.5 becomes 1560. Anything but exactly two
  // numbers gives the default place of 24 and 14; a list of three is refused, not cut short.
  const Case cases[] = {
      {json::array({124, 64}), {124, 64}},
      {json::array({5000, 5000}), {maxR, maxT}},
      {json::array({-50, -7}), {0, 0}},
      {json::array({-1e300, 1e300}), {0, maxT}},
      {json::array({maxR + 0.5, 12.5}), {maxR, 12.5}},
      {json::array({1, 2, 3}), {}},
      {json::array({"24", 14}), {}},
      {json("24,14"), {}},
      {json::array({5}), {}},
      {json::array({nullptr, 14}), {}},
  };
  for (const Case& c : cases) {
    settings.set("pos.PROJECTOR", c.stored);
    startWithCapsule();
    EXPECT_EQ(overlay->pos(), c.pos) << c.stored;
    EXPECT_EQ(panel.corner(), (Point{1440 + 1920 - c.pos.r, 30 + c.pos.t})) << c.stored;
    // Kept as it is until the teacher moves the capsule.
    EXPECT_EQ(stored("pos.PROJECTOR"), c.stored);
  }
}

TEST_F(OverlayControllerTest, DragsMoveTheCapsuleWithinTheDisplayAndSaveAtTheEnd) {
  startWithCapsule();
  // The room kept is 360 × 200 units, larger than the capsule.
  const double maxR = 1920 - 360;
  const double maxT = 1080 - 30 - 200;
  struct Case {
    const char* what;
    Point offset;
    CapsulePos pos;
  };
  // Each axis is held within the display by itself: past the top, the 10 points to the left still
  // count and give 34, while the distance from the top stops at 0.
  const Case cases[] = {
      {"within the display", {-300, 200}, {324, 214}},
      {"past the right edge", {1000, 10}, {0, 24}},
      {"past the top", {-10, -1000}, {34, 0}},
      {"past the left and bottom", {-5000, 5000}, {maxR, maxT}},
  };
  for (const Case& c : cases) {
    // Puts the capsule back at 24, 14, or each case would start where the one before it ended.
    overlay->resetPosition();
    panel.gesture({100, 40}, {{c.offset.x / 2, c.offset.y / 2}, c.offset, c.offset});
    EXPECT_EQ(overlay->pos(), c.pos) << c.what;
    EXPECT_EQ(stored("pos.PROJECTOR"), json::array({c.pos.r, c.pos.t})) << c.what;
    EXPECT_EQ(panel.corner(), (Point{1440 + 1920 - c.pos.r, 30 + c.pos.t})) << c.what;
  }
}

// Moving 40 to the left gives 24 + 40 = 64 from the right at once, but the setting stays unset
// until the release. The poll at time 5 comes long after any grace would be over, so it is the
// drag alone that keeps the hover.
TEST_F(OverlayControllerTest, ThePositionIsSavedOnlyWhenTheDragEnds) {
  startWithCapsule();
  hoverAt({100, 40}, 0);
  const Point start = panel.onScreen({100, 40});
  panel.onPress({100, 40}, start);
  panel.onMotion({60, 40}, {start.x - 40, start.y});
  EXPECT_EQ(overlay->pos(), (CapsulePos{64, 14}));
  EXPECT_EQ(stored("pos.PROJECTOR"), std::nullopt);
  // Hover polling waits for the drag: a pointer that ran ahead changes nothing.
  panel.pointer = {0, 0};
  overlay->poll(5);
  EXPECT_FALSE(panel.clickThrough);
  EXPECT_TRUE(overlay->hovered());
  panel.onRelease({60, 40}, {start.x - 40, start.y});
  EXPECT_EQ(stored("pos.PROJECTOR"), json::array({64.0, 14.0}));
}

// The pointer moves in points while positions are in units, so at a base unit of 2 the drag of 100
// and 60 counts as 50 and 30: 24 + 50 = 74 and 14 + 30 = 44.
TEST_F(OverlayControllerTest, ADragScalesWithTheBaseUnit) {
  const DisplayInfo wide = display("WIDE", {0, 0, 3840, 2160});
  startWithCapsule({wide});
  panel.gesture({100, 40}, {{-100, 60}});
  EXPECT_EQ(overlay->pos(), (CapsulePos{74, 44}));
}

// A press that strays 3 points is still a click, and the page is asked about the spot where it
// ended, 160 + 3 = 163. A button's name becomes an action; cap and an empty answer do not.
TEST_F(OverlayControllerTest, AShortPressIsAClickTheSkinResolves) {
  startWithCapsule();
  struct Case {
    std::string answer;
    std::vector<std::string> actions;
  };
  const Case cases[] = {{"plus1", {"plus1"}}, {"cap", {}}, {"", {}}};
  for (const Case& c : cases) {
    actions.clear();
    page.scripts.clear();
    panel.gesture({160, 45}, {{2, 1}, {3, 0}});
    EXPECT_EQ(page.asked("tavi.hit(163.0,45.0)"), 1);
    page.answer(c.answer);
    EXPECT_EQ(actions, c.actions) << c.answer;
    // The press did not move the capsule, and its place is saved as it was.
    EXPECT_EQ(stored("pos.PROJECTOR"), json::array({24.0, 14.0}));
  }
}

// Once the pointer has been 5 points away, coming back does not make the press a click again. The
// position ends where it began because offsets count from the press.
TEST_F(OverlayControllerTest, APressThatWanderedAwayIsNoClick) {
  startWithCapsule();
  panel.gesture({160, 45}, {{5, 0}, {0, 0}});
  EXPECT_EQ(page.asked("tavi.hit("), 0);
  EXPECT_EQ(overlay->pos(), CapsulePos{});
}

// The page still holds the callback of its question when the controller is destroyed, so the
// callback has to notice that its owner is gone before it acts.
TEST_F(OverlayControllerTest, AnAnswerAfterTheControllerIsGoneIsDropped) {
  startWithCapsule();
  panel.gesture({160, 45}, {{0, 0}});
  overlay.reset();
  page.answer("close");
  EXPECT_TRUE(actions.empty());
}

TEST_F(OverlayControllerTest, PressingTheSliderSetsTheVolume) {
  startWithCapsule();
  // The track runs from x = 124 to 204; the pill from 104 to 214, y 90 to 100.
  panel.gesture({164, 95}, {{200, 0}, {-200, 50}, {-200, 50}});
  // The volume is the pointer's share of the track: (164 - 124) / 80 gives 50. Beyond the ends it
  // stays at 100 or 0, and moving 50 points below the pill does not end the slide.
  EXPECT_EQ(volumes, (std::vector<int>{50, 100, 0, 0}));
  EXPECT_EQ(page.countContaining("tavi.slide(true)"), 1);
  EXPECT_EQ(page.countContaining("tavi.slide(false)"), 1);
  EXPECT_EQ(overlay->pos(), CapsulePos{});

  // On the slider's icon, 9 points left of the track, a press sends nothing, but sliding there does.
  volumes.clear();
  panel.gesture({115, 95}, {{1, 0}, {0, 0}});
  EXPECT_EQ(volumes, (std::vector<int>{0, 0}));
}

// The poll during the slide ignores a pointer that is on the capsule; the first one after the
// release sees it.
TEST_F(OverlayControllerTest, HoverPollingPausesWhileSliding) {
  startWithCapsule();
  panel.onPress({164, 95}, panel.onScreen({164, 95}));
  panel.pointer = panel.onScreen({100, 40});
  overlay->poll(0);
  EXPECT_FALSE(overlay->hovered());
  panel.onRelease({164, 95}, panel.onScreen({164, 95}));
  overlay->poll(0.1);
  EXPECT_TRUE(overlay->hovered());
}

TEST_F(OverlayControllerTest, HoveringLastsAGraceAfterThePointerLeaves) {
  startWithCapsule();
  EXPECT_TRUE(panel.clickThrough);
  hoverAt({124, 50}, 1.0);
  EXPECT_TRUE(overlay->hovered());
  EXPECT_FALSE(panel.clickThrough);
  EXPECT_EQ(page.countContaining("tavi.hover(true)"), 1);
  EXPECT_EQ(page.countContaining("tavi.pointer(124.0,50.0)"), 1);
  EXPECT_FALSE(panel.zones.handRects.empty());

  hoverAt({5, 5}, 2.0);
  EXPECT_TRUE(overlay->hovered());
  // Clicks pass through as soon as the pointer leaves, although the hovered look lasts until the
  // grace is over.
  EXPECT_TRUE(panel.clickThrough);
  hoverAt({5, 5}, 2.3);
  EXPECT_TRUE(overlay->hovered());
  // Back within the grace: still hovered, and the grace starts again when it leaves.
  hoverAt({124, 50}, 2.35);
  hoverAt({5, 5}, 2.6);
  hoverAt({5, 5}, 2.9);
  // Counted from the first leave at 2.0, the grace would be over by now. It runs from 2.6 instead,
  // so 2.9 lies within it and 3.1 past it.
  EXPECT_TRUE(overlay->hovered());
  EXPECT_EQ(page.countContaining("tavi.hover(false)"), 0);
  hoverAt({5, 5}, 3.1);
  EXPECT_FALSE(overlay->hovered());
  EXPECT_EQ(page.countContaining("tavi.hover(false)"), 1);
  EXPECT_TRUE(panel.zones.handRects.empty());
}

// Hover tracking runs on pointer motion while the capsule shows, and once more, with the pointer
// at rest, when the grace ends.
TEST_F(OverlayControllerTest, HoverTrackingIsNeededWhileTheCapsuleShowsAndAtTheEndOfTheGrace) {
  std::vector<bool> shown;
  start();
  overlay->onShownChange = [&shown](bool on) { shown.push_back(on); };
  EXPECT_FALSE(overlay->shown());
  skin.handleMessage(rectMessage());
  EXPECT_TRUE(overlay->shown());
  skin.handleMessage(rectMessage());
  // The second message with the same size announces nothing, as the capsule was already showing.
  EXPECT_EQ(shown, std::vector{true});

  // A poll is due only while the grace runs: not before the hover, not with the pointer on the
  // capsule, and not once the hover has ended.
  EXPECT_EQ(overlay->pollDue(), std::nullopt);
  hoverAt({124, 50}, 1.0);
  EXPECT_EQ(overlay->pollDue(), std::nullopt) << "hovered, with the pointer on it";
  hoverAt({5, 5}, 2.0);
  EXPECT_EQ(overlay->pollDue(), 2.0 + OverlayController::hoverGrace);
  hoverAt({5, 5}, 2.5);
  EXPECT_FALSE(overlay->hovered());
  EXPECT_EQ(overlay->pollDue(), std::nullopt);

  json gone = rectMessage();
  // A capsule without a size counts as no longer shown.
  gone["w"] = gone["h"] = gone["hw"] = gone["hh"] = 0;
  skin.handleMessage(gone);
  EXPECT_EQ(shown, (std::vector{true, false}));
}

TEST_F(OverlayControllerTest, TheBarUnderTheCapsuleCountsOnlyWhileHovered) {
  startWithCapsule();
  // The bar is 120 wide, right-aligned under the capsule: x 104 to 224, y 80 to 110.
  hoverAt({150, 95}, 0);
  EXPECT_FALSE(overlay->hovered());
  EXPECT_TRUE(panel.clickThrough);

  hoverAt({150, 50}, 1);
  hoverAt({150, 95}, 2);
  // This poll comes a full second after the last one, longer than the grace, so it is the bar
  // itself that keeps the hover.
  hoverAt({150, 95}, 3);
  EXPECT_TRUE(overlay->hovered());
  EXPECT_FALSE(panel.clickThrough);
  // Left of the bar is outside.
  hoverAt({60, 95}, 4);
  EXPECT_TRUE(panel.clickThrough);
}

// Where transparent pixels cannot be blended, the panel shows only these.
TEST_F(OverlayControllerTest, TheVisiblePartsAreTheCapsuleAndWhileHoveredItsBar) {
  start();
  EXPECT_TRUE(panel.parts.empty());
  skin.handleMessage(rectMessage());
  const RoundedRect capsule{{24, 20, 200, 60}, 24};
  EXPECT_EQ(panel.parts, std::vector{capsule});
  hoverAt({150, 50}, 0);
  EXPECT_EQ(panel.parts, (std::vector{capsule, RoundedRect{{104, 80, 120, 30}, 24}}));
  hoverAt({-50, -50}, 1);
  // The poll before this one starts the grace and this one, a second later, ends it; after the
  // first alone the bar would still be among the parts.
  hoverAt({-50, -50}, 2);
  EXPECT_EQ(panel.parts, std::vector{capsule});

  json mini = rectMessage();
  mini["w"] = mini["hw"] = 80;
  mini["h"] = mini["hh"] = 50;
  mini["mini"] = true;
  skin.handleMessage(mini);
  EXPECT_EQ(panel.parts, std::vector{(RoundedRect{{24, 20, 80, 50}, 30})});

  overlay->setScale(2);
  // The radius follows the unit: 30 for the small form, doubled by a scale of 2.
  EXPECT_EQ(panel.parts.at(0).radius, 60);
}

TEST_F(OverlayControllerTest, NewGeometryMovesThePanelOnlyWhenItsSizeChanges) {
  startWithCapsule();
  const std::size_t frames = panel.frames.size();
  json sameSize = rectMessage();
  sameSize["ax"] = 100;
  skin.handleMessage(sameSize);
  EXPECT_EQ(panel.frames.size(), frames);
  // At rest the bar is not drawn, so a taller one leaves the panel as it is.
  json taller = sameSize;
  taller["hh"] = 120;
  skin.handleMessage(taller);
  EXPECT_EQ(panel.frames.size(), frames);

  hoverAt({124, 50}, 0);
  EXPECT_EQ(panel.frames.size(), frames + 1);
  // The new hover height plus the margins, 120 + 44.
  EXPECT_EQ(panel.frame().height, 164);
  // The message's ax of 100 and ay of 40, less the capsule's own corner at 24, 20 in the panel.
  // The new ax arrived although it moved no frame.
  EXPECT_EQ(panel.zones.handRects[1], (Rect{76, 20, 20, 20}));
  skin.handleMessage(sameSize);
  EXPECT_EQ(panel.frames.size(), frames + 2);
  EXPECT_EQ(panel.frame().height, 134);
  skin.handleMessage(taller);

  json wider = taller;
  wider["w"] = 220;
  wider["hw"] = 220;
  skin.handleMessage(wider);
  // 220 + 44 = 264. The extra width goes to the left, since the top-right corner stays where it
  // was.
  EXPECT_EQ(panel.frame().width, 264);
  EXPECT_EQ(panel.corner(), (Point{1440 + 1920 - 24, 30 + 14}));
}

TEST_F(OverlayControllerTest, EveryNewFrameIsAnnouncedSoTheHoverIsCheckedAgain) {
  startWithCapsule();
  int announced = 0;
  overlay->onFrameChange = [&announced] { ++announced; };
  const std::size_t frames = panel.frames.size();
  hoverAt({124, 50}, 0);
  hoverAt({-50, -50}, 1);
  hoverAt({-50, -50}, 2);
  json taller = rectMessage();
  taller["hh"] = 120;
  skin.handleMessage(taller);
  overlay->updateInset();
  displays.list[1].workarea = {1440, 48, 1920, 1032};
  overlay->updateInset();
  panel.gesture({100, 40}, {{-20, 10}, {-40, 20}, {-40, 20}});
  overlay->resetPosition();
  overlay->setScale(1.5);
  // The seven are the hover's growth and shrinking, the new inset, the two moves of the drag, the
  // reset and the scale. The taller bar at rest and the first updateInset() change no frame.
  EXPECT_GE(panel.frames.size(), frames + 7);
  EXPECT_EQ(static_cast<std::size_t>(announced), panel.frames.size() - frames);
}

// Some compositors ignore the input shape of an unmanaged window, so the panel covers only what
// is drawn; the skin pins the capsule to the panel's top-right corner, which therefore stays put.
TEST_F(OverlayControllerTest, ThePanelGrowsUnderTheBarOnlyWhileHoveredAndTheCapsuleStaysPut) {
  const DisplayInfo wide = display("WIDE", {0, 0, 3840, 2160}, 50);
  json wideBar = rectMessage();
  wideBar["hw"] = 260;
  json mini = rectMessage();
  mini["w"] = mini["hw"] = 80;
  mini["h"] = mini["hh"] = 50;
  mini["mini"] = true;
  struct Case {
    const char* what;
    json rect;
    std::vector<DisplayInfo> displays;
    std::optional<json> stored;
    Size rest;
    Size hovered;
    Point corner;
  };
  // Sizes are w and h, or hw and hh when hovered, plus 44 each way, so the wide bar gives 260 + 44
  // = 304. A base unit of 2 leaves them alone and scales only the stored place, 100 to 200 and 200
  // to 400.
  const Case cases[] = {
      {"a bar as wide as the capsule", rectMessage(), {kLaptop, kProjector}, std::nullopt, {244, 104}, {244, 134},
       {1440 + 1920 - 24, 30 + 14}},
      {"a bar wider than the capsule", wideBar, {kLaptop, kProjector}, std::nullopt, {244, 104}, {304, 134},
       {1440 + 1920 - 24, 30 + 14}},
      {"a moved capsule on a wide display", rectMessage(), {wide}, json::array({100, 200}), {244, 104}, {244, 134},
       {3840 - 200, 50 + 400}},
      {"the small form", mini, {kLaptop, kProjector}, std::nullopt, {124, 94}, {124, 94}, {1440 + 1920 - 24, 30 + 14}},
  };
  for (const Case& c : cases) {
    settings.remove("pos.WIDE");
    if (c.stored) settings.set("pos.WIDE", *c.stored);
    start(c.displays);
    skin.handleMessage(c.rect);
    EXPECT_EQ((Size{panel.frame().width, panel.frame().height}), c.rest) << c.what;
    EXPECT_EQ(panel.corner(), c.corner) << c.what;

    // 40 points in from the capsule's top-right corner.
    hoverAt({panel.frame().width - 40, 40}, 0);
    EXPECT_TRUE(overlay->hovered()) << c.what;
    EXPECT_EQ((Size{panel.frame().width, panel.frame().height}), c.hovered) << c.what;
    EXPECT_EQ(panel.corner(), c.corner) << c.what;
    // The page hears the pointer in the grown panel's coordinates.
    const std::string pointer = "tavi.pointer(" + std::to_string(int(c.hovered.width) - 40) + ".0,40.0)";
    // With the wide bar, the pointer at 204 in a panel 244 wide is reported at 264 in one 304
    // wide: still 40 from the right edge, which has not moved.
    EXPECT_EQ(page.countContaining(pointer), 1) << c.what;

    hoverAt({-50, -50}, 1);
    hoverAt({-50, -50}, 2);
    EXPECT_FALSE(overlay->hovered()) << c.what;
    EXPECT_EQ((Size{panel.frame().width, panel.frame().height}), c.rest) << c.what;
    EXPECT_EQ(panel.corner(), c.corner) << c.what;
    // The first and third cases send the same pointer script, which would be counted twice if it
    // were left here.
    page.scripts.clear();
  }
}

TEST_F(OverlayControllerTest, ScaleIsStoredAndScalesTheUnit) {
  settings.set("scale", 1.25);
  start();
  EXPECT_EQ(overlay->scale(), 1.25);
  EXPECT_EQ(page.countContaining("window.tavi&&tavi.setUnit(1.25)"), 1);

  overlay->setScale(1.5);
  EXPECT_EQ(stored("scale"), json(1.5));
  EXPECT_EQ(page.countContaining("window.tavi&&tavi.setUnit(1.5)"), 1);

  // Text, zero, a negative number and one as large as 40 are all read as a scale of 1.
  for (const json& outside : {json("big"), json(40), json(0), json(-1.25)}) {
    settings.set("scale", outside);
    start();
    EXPECT_EQ(overlay->scale(), 1) << outside;
  }
}

// A reset stores the default place and does not remove the key, so the setting reads 24 and 14
// afterwards.
TEST_F(OverlayControllerTest, ResetPutsTheCapsuleBackInTheCorner) {
  startWithCapsule();
  panel.gesture({100, 40}, {{-300, 100}});
  overlay->resetPosition();
  EXPECT_EQ(overlay->pos(), CapsulePos{});
  EXPECT_EQ(stored("pos.PROJECTOR"), json::array({24.0, 14.0}));
  EXPECT_EQ(panel.corner(), (Point{1440 + 1920 - 24, 30 + 14}));
}

TEST_F(OverlayControllerTest, WithoutADisplayPositionsGoUnderMain) {
  startWithCapsule({});
  // Without a display the controller has set no frame, so the test supplies the one that the
  // gesture and the poll work from.
  panel.frames.push_back({0, 0, 100, 100});
  panel.gesture({50, 50}, {{-40, 0}});
  // The drag of 40 to the left has no display to move on, so the default place is what gets saved.
  EXPECT_EQ(stored("pos.main"), json::array({24.0, 14.0}));
  // The drag ended, so hover polling goes on.
  panel.pointer = {-100, 50};
  // The capsule hangs 20 in from the panel's right edge, so in a panel 100 wide its 200 points
  // reach from x = -120 to 80, and -100, 50 lies on it.
  overlay->poll(0);
  EXPECT_TRUE(overlay->hovered());
}

TEST_F(OverlayControllerTest, TheCapsuleMenuFollowsTheCapsuleLanguage) {
  const bool english = Edition::current().isGlobal();
  struct Case {
    std::optional<std::string> stored;
    bool english;
  };
  // The language is read at each menu request, so one controller serves all the cases. A stored ko
  // gives Korean titles only where the edition is not global; the global one stays English.
  const Case cases[] = {{std::nullopt, english}, {"en", true}, {"ko", english}};
  start();
  for (const Case& c : cases) {
    if (c.stored) settings.set("capsule.lang", *c.stored);
    panel.onMenuRequest();
    ASSERT_EQ(panel.menu.size(), 2u);
    EXPECT_EQ(panel.menu[0].title, c.english ? "Close" : "닫기") << c.stored.value_or("none");
    EXPECT_EQ(panel.menu[1].title, c.english ? "Minimize" : "작게 줄이기") << c.stored.value_or("none");
  }
  panel.menu[1].run();
  panel.menu[0].run();
  EXPECT_EQ(actions, (std::vector<std::string>{"minimize", "close"}));
}

}  // namespace
