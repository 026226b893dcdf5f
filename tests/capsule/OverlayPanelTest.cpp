// Before the X11 headers, whose None and Bool macros break GoogleTest's declarations.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "base/JsonSettingsStore.h"
#include "base/X11Displays.h"
#include "capsule/OverlayController.h"
#include "capsule/OverlayPanel.h"
#include "capsule/OverlayTimers.h"
#include "capsule/SkinBridge.h"
#include "platform/GObjectPtr.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/GtkTest.h"
#include "tests/support/OtherWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualMonitors.h"
#include "web/TaviWebView.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace tavi {
namespace {

constexpr guint32 kRed = 0xFF0000;
constexpr guint32 kBlue = 0x0000FF;
// The test window's background (the GTK theme's window colour).
constexpr guint32 kWindowGrey = 0xF6F5F4;

// The root window as the user sees it, composited.
class Screenshot {
 public:
  explicit Screenshot(const std::filesystem::path& file) {
    if (test::runTool({"import", "-window", "root", file.string()}))
      pixbuf_ = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(file.c_str(), nullptr));
  }
  // 0xRRGGBB; 0xFFFFFFFF when there is no picture or the point is off it.
  guint32 at(Point p) const {
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    if (!pixbuf_ || x < 0 || y < 0 || x >= gdk_pixbuf_get_width(pixbuf_.get()) ||
        y >= gdk_pixbuf_get_height(pixbuf_.get()))
      return 0xFFFFFFFF;
    const guchar* pixel = gdk_pixbuf_read_pixels(pixbuf_.get()) + y * gdk_pixbuf_get_rowstride(pixbuf_.get()) +
                          x * gdk_pixbuf_get_n_channels(pixbuf_.get());
    return pixel[0] << 16 | pixel[1] << 8 | pixel[2];
  }

 private:
  GObjectPtr<GdkPixbuf> pixbuf_;
};

// Like waitUntil, for slow checks (a screenshot): the main loop runs freely between them, or the
// web view would hardly get to draw.
bool eventually(const std::function<bool()>& check, std::chrono::milliseconds timeout = 5s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    test::waitUntil([] { return false; }, 250ms);
    if (check()) return true;
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

int pixel(double v) { return static_cast<int>(std::lround(v)); }
std::string coordinate(double v) { return std::to_string(pixel(v)); }

void xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  ASSERT_TRUE(test::runTool(args)) << args[1];
}

// The capsule for real: the skin bridge on a web view showing a stand-in skin page
// (tests/data/capsule-test.html: a red capsule of 200 × 60 units, a blue bar under it while
// hovered, minute buttons answering "minus1" and "plus1"), the floating panel, the X server's
// displays and the repeating checks.
class OverlayPanelTest : public test::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    if (HasFatalFailure()) return;
    view_ = std::make_unique<TaviWebView>(TaviWebView::Options{.ephemeral = true, .transparent = true});
    skin_ = std::make_unique<SkinBridge>(*view_, settings_);
    view_->onMessage = [this](const json& message) { skin_->handleMessage(message); };
    displays_ = std::make_unique<X11Displays>(builtInConnectors());
    panel_ = std::make_unique<OverlayPanel>(view_->widget());
    overlay_ = std::make_unique<OverlayController>(*skin_, *panel_, *displays_, settings_);
    overlay_->onAction = [this](std::string action) { actions_.push_back(action); };
    timers_ = std::make_unique<OverlayTimers>(*overlay_);
    ASSERT_TRUE(view_->loadFile(TAVI_TEST_DATA "/capsule-test.html", TAVI_TEST_DATA));
    ASSERT_TRUE(eventually([this] { return capsuleShows(); }, 30s))
        << "the capsule never showed: " << std::hex << screenshot().at(capsuleCenter()) << " at "
        << capsuleCenter().x << "," << capsuleCenter().y << ", panel " << panelFrame().width << " wide";
  }

  void TearDown() override {
    timers_.reset();
    overlay_.reset();
    panel_.reset();
  }

  virtual std::vector<std::string> builtInConnectors() const { return X11Displays::laptopConnectors(); }

  // The panel's place on the desktop, as the X server has it.
  Rect panelFrame() const {
    GdkWindow* window = gtk_widget_get_window(panel_->window());
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    return {double(x), double(y), double(gdk_window_get_width(window)), double(gdk_window_get_height(window))};
  }

  // Where the stand-in skin's red capsule is on the desktop.
  Rect capsule() const {
    const Rect frame = panelFrame();
    const double w = 200 * overlay_->unit(), h = 60 * overlay_->unit();
    return {frame.maxX() - OverlayController::pad - w, frame.y + OverlayController::pad, w, h};
  }
  Point capsuleCenter() const { return {capsule().x + capsule().width / 2, capsule().y + capsule().height / 2}; }
  // The "plus1" button of the stand-in skin, 160 units in from the capsule's left, 20 down.
  Point plusButton() const {
    const double unit = overlay_->unit();
    return {capsule().x + 170 * unit, capsule().y + 30 * unit};
  }

  Screenshot screenshot() const { return Screenshot(dir_ / "shot.png"); }
  bool capsuleShows() const {
    return gtk_widget_get_mapped(panel_->window()) && panelFrame().width > 44 &&
           screenshot().at(capsuleCenter()) == kRed;
  }

  // Moves the pointer there and waits until the panel takes clicks exactly when the point is on
  // the capsule (or on its bar: `solid`). Hovering alone says little: it lasts a moment after
  // the pointer left.
  void pointAt(Point at, std::optional<bool> solid = std::nullopt) {
    ASSERT_TRUE(test::movePointer(pixel(at.x), pixel(at.y)));
    const bool over = solid.value_or(capsule().contains(at));
    ASSERT_TRUE(test::waitUntil([&] { return panel_->clickThrough() != over && (!over || overlay_->hovered()); }, 3s))
        << at.x << "," << at.y;
    // The panel's input shape has reached the X server before the next press from another client.
    gdk_display_sync(gdk_display_get_default());
  }

  void click(Point at) {
    pointAt(at);
    xdotool({"click", "1"});
  }

  // Presses on the capsule and starts dragging it by a few points that keep the pointer on it,
  // until the capsule follows. A long first move could reach the hover check before the press
  // does: off the capsule, it would empty the input shape and the press would be lost.
  void beginDrag(Point at) {
    pointAt(at);
    const double before = capsule().x;
    xdotool({"mousedown", "1"});
    xdotool({"mousemove", coordinate(at.x - 6), coordinate(at.y)});
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(capsule().x - (before - 6)) < 1; }, 10s)) << capsule().x;
  }

  // The place stored for the display the capsule is on.
  std::optional<json> storedPos() const { return settings_.value("pos." + overlay_->screen()->key); }

  test::TempDir dir_;
  JsonSettingsStore settings_;
  std::unique_ptr<TaviWebView> view_;
  std::unique_ptr<SkinBridge> skin_;
  std::unique_ptr<X11Displays> displays_;
  std::unique_ptr<OverlayPanel> panel_;
  std::unique_ptr<OverlayController> overlay_;
  std::unique_ptr<OverlayTimers> timers_;
  std::vector<std::string> actions_;
};

std::string title(const test::OtherWindow& window) {
  std::string name = test::runTool({"xdotool", "getwindowname", std::to_string(window.xid())}).value_or("");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

TEST_F(OverlayPanelTest, SitsInTheTopRightCornerOfTheDisplay) {
  const Rect screen = overlay_->screen()->frame;
  const double base = screen.width / 1920;
  EXPECT_NEAR(capsule().maxX(), screen.maxX() - 24 * base, 1);
  EXPECT_NEAR(capsule().y, screen.y + 14 * base, 1);
  EXPECT_EQ(panelFrame().width, std::ceil(40 + 200 * base + 4));
}

TEST_F(OverlayPanelTest, StaysAboveAFocusedFullScreenWindowAndLetsClicksThroughOutsideTheCapsule) {
  test::OtherWindow slides("slides", {"--fullscreen", "--log-clicks"});
  ASSERT_NE(slides.xid(), 0u);
  ASSERT_TRUE(test::activate(slides.xid()));
  ASSERT_TRUE(eventually([this] { return capsuleShows(); })) << "the capsule went under the slides";
  // The slides show through the panel's transparent margin.
  const Point margin{panelFrame().x + 5, panelFrame().maxY() - 5};
  EXPECT_EQ(screenshot().at(margin), kWindowGrey);

  click(margin);
  const std::string clicked = "slides clicked " + coordinate(margin.x) + "," + coordinate(margin.y);
  EXPECT_TRUE(test::waitUntil([&] { return title(slides) == clicked; })) << title(slides);

  // A click on the capsule is the capsule's, and the slides keep the keyboard.
  click({capsule().x + 5, capsule().y + 5});
  test::waitUntil([] { return false; }, 300ms);
  EXPECT_EQ(title(slides), clicked);
  EXPECT_EQ(test::activeWindow(), slides.xid());
  EXPECT_TRUE(capsuleShows());
}

// Also where no compositing manager blends the transparent margin over the slides (there it
// would be black): nothing of the panel but the capsule, and its bar while hovered, shows.
TEST_F(OverlayPanelTest, OnlyTheCapsuleCoversTheSlides) {
  test::OtherWindow slides("slides", {"--fullscreen"});
  ASSERT_NE(slides.xid(), 0u);
  ASSERT_TRUE(test::activate(slides.xid()));
  ASSERT_TRUE(eventually([this] { return capsuleShows(); })) << "the capsule went under the slides";
  const Rect panel = panelFrame(), cap = capsule();
  // The panel reaches past the screen's edges; these points of its margin are on the screen.
  const std::vector<Point> margin = {{cap.x - 5, cap.y + cap.height / 2}, {cap.x - 5, cap.maxY() + 5},
                                     {cap.maxX() + 3, cap.y + 5},         {cap.maxX() + 3, cap.maxY() + 5},
                                     {cap.x + 5, panel.maxY() - 3}};
  std::string seen;
  auto slidesShowAround = [&](const std::vector<Point>& points) {
    const Screenshot shot = screenshot();
    seen.clear();
    for (Point p : points) seen += coordinate(p.x) + "," + coordinate(p.y) + "=" + std::to_string(shot.at(p)) + " ";
    return std::ranges::all_of(points, [&](Point p) { return shot.at(p) == kWindowGrey; });
  };
  EXPECT_TRUE(eventually([&] { return slidesShowAround(margin); })) << seen;

  // Hovered: the bar under the capsule's right end shows; left of it, the slides.
  pointAt(capsuleCenter());
  const double unit = overlay_->unit();
  const Point barCenter{cap.maxX() - 60 * unit, cap.maxY() + 15 * unit};
  EXPECT_TRUE(eventually([&] { return screenshot().at(barCenter) == kBlue; })) << "no bar";
  EXPECT_TRUE(slidesShowAround({{cap.x + 20 * unit, cap.maxY() + 15 * unit}, {cap.x - 5, cap.y + 5}})) << seen;
  EXPECT_EQ(screenshot().at(capsuleCenter()), kRed);
}

TEST_F(OverlayPanelTest, TheInsetKeepsADockClearExceptUnderASlideShow) {
  const double base = overlay_->baseUnit();
  test::OtherWindow dock("dock", {"--dock-top=40"});
  ASSERT_NE(dock.xid(), 0u);
  EXPECT_TRUE(test::waitUntil([&] { return std::abs(capsule().y - (40 + 14 * base)) < 1; }, 3s)) << capsule().y;

  test::OtherWindow slides("slides", {"--fullscreen"});
  ASSERT_NE(slides.xid(), 0u);
  ASSERT_TRUE(test::activate(slides.xid()));
  EXPECT_TRUE(test::waitUntil([&] { return std::abs(capsule().y - 14 * base) < 1; }, 3s)) << capsule().y;
  EXPECT_EQ(overlay_->topInset(), 0);

  slides.close();
  EXPECT_TRUE(test::waitUntil([&] { return std::abs(capsule().y - (40 + 14 * base)) < 1; }, 3s)) << capsule().y;
  // Gone, and the work area whole again, before the next test places its capsule.
  dock.close();
  EXPECT_TRUE(test::waitUntil([&] { return std::abs(capsule().y - 14 * base) < 1; }, 3s)) << capsule().y;
}

TEST_F(OverlayPanelTest, AShortPressIsAClickTheSkinResolves) {
  click(plusButton());
  EXPECT_TRUE(test::waitUntil([this] { return actions_ == std::vector<std::string>{"plus1"}; }));
  // The capsule's plain body answers "cap": nothing happens.
  click({capsule().x + 5, capsule().y + 5});
  test::waitUntil([] { return false; }, 500ms);
  EXPECT_EQ(actions_, std::vector<std::string>{"plus1"});
  EXPECT_EQ(storedPos(), json::array({24, 14}));
}

TEST_F(OverlayPanelTest, DraggingMovesTheCapsuleWithinTheDisplayAndSavesItsPlace) {
  const double base = overlay_->baseUnit();
  const Rect before = capsule();
  const Point start{before.x + 10, before.y + 10};
  ASSERT_NO_FATAL_FAILURE(beginDrag(start));
  xdotool({"mousemove", coordinate(start.x - 30), coordinate(start.y + 20)});
  xdotool({"mousemove", coordinate(start.x - 60), coordinate(start.y + 40)});
  EXPECT_TRUE(test::waitUntil([&] { return std::abs(capsule().x - (before.x - 60)) < 1; })) << capsule().x;
  EXPECT_EQ(storedPos(), std::nullopt);
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(test::waitUntil([&] { return storedPos().has_value(); }));
  EXPECT_NEAR((*storedPos())[0].get<double>(), 24 + 60 / base, 0.01);
  EXPECT_NEAR((*storedPos())[1].get<double>(), 14 + 40 / base, 0.01);
  EXPECT_NEAR(capsule().y, before.y + 40, 1);
  EXPECT_TRUE(eventually([this] { return capsuleShows(); }));

  // Dragged past the top-right corner it stops at the display's edges.
  const Point again{capsule().x + 10, capsule().y + 10};
  ASSERT_NO_FATAL_FAILURE(beginDrag(again));
  xdotool({"mousemove", coordinate(again.x + 200), "0"});
  xdotool({"mouseup", "1"});
  EXPECT_TRUE(test::waitUntil([&] { return storedPos() == json::array({0, 0}); }));
  const Rect screen = overlay_->screen()->frame;
  EXPECT_NEAR(capsule().maxX(), screen.maxX(), 1);
  EXPECT_NEAR(capsule().y, screen.y, 1);
}

TEST_F(OverlayPanelTest, TheCursorShowsWhatAPressWouldDo) {
  pointAt({capsule().x + 5, capsule().y + 5});
  EXPECT_TRUE(test::waitUntil([this] { return panel_->cursor() == CursorKind::grab; }));
  pointAt(plusButton());
  EXPECT_TRUE(test::waitUntil([this] { return panel_->cursor() == CursorKind::pointer; }));
  // The bar the hover state adds under the capsule, at its right end.
  pointAt({capsule().maxX() - 5, capsule().maxY() + 5}, true);
  EXPECT_TRUE(test::waitUntil([this] { return panel_->cursor() == CursorKind::pointer; }));
  pointAt({capsule().x + 80 * overlay_->unit(), capsule().y + 5});
  EXPECT_TRUE(test::waitUntil([this] { return panel_->cursor() == CursorKind::grab; }));
}

TEST_F(OverlayPanelTest, ARightClickOpensTheCapsuleMenu) {
  test::OtherWindow slides("slides");
  ASSERT_TRUE(test::activate(slides.xid()));
  pointAt(capsuleCenter());
  xdotool({"click", "3"});
  // The menu holds the keyboard while it is open: the first item is "Close" (or "닫기").
  test::waitUntil([] { return false; }, 500ms);
  xdotool({"key", "Down", "Return"});
  EXPECT_TRUE(test::waitUntil([this] { return actions_ == std::vector<std::string>{"close"}; }));
  EXPECT_TRUE(test::waitUntil([&] { return test::activeWindow() == slides.xid(); }));
}

TEST_F(OverlayPanelTest, ScaleChangesTheCapsulesSize) {
  const double base = overlay_->baseUnit();
  overlay_->setScale(1.5);
  EXPECT_EQ(settings_.value("scale"), json(1.5));
  EXPECT_TRUE(test::waitUntil([&] { return panelFrame().width == std::ceil(40 + 200 * base * 1.5 + 4); }))
      << panelFrame().width;
  EXPECT_TRUE(eventually([this] { return capsuleShows(); }));
  EXPECT_NEAR(capsule().maxX(), overlay_->screen()->frame.maxX() - 24 * base, 1);
}

// Two displays: "A" on the server's output, taken for the laptop's own screen, and "B" beside
// it without an output, standing in for the projector.
class TwoDisplaysTest : public OverlayPanelTest {
 protected:
  std::vector<std::string> builtInConnectors() const override { return {"screen"}; }

  bool onDisplayAt(double x) const {
    return overlay_->screen() && overlay_->screen()->frame.x == x && std::abs(capsule().maxX() - (x + 640 - 8)) < 1;
  }

  test::VirtualMonitors monitors_;
};

TEST_F(TwoDisplaysTest, TheCapsuleGoesToTheProjectorAndKeepsAPlacePerDisplay) {
  monitors_.setEdid(monitors_.edid("LAP", "Laptop panel"));
  ASSERT_TRUE(monitors_.add("A", 0, 0, 640, 800, true));
  ASSERT_TRUE(monitors_.add("B", 640, 0, 640, 800, false));
  ASSERT_TRUE(test::waitUntil([this] { return onDisplayAt(640); })) << capsule().maxX();
  EXPECT_TRUE(eventually([this] { return capsuleShows(); }));
  const std::string laptop = displays_->displays().at(0).key;

  // A place on the projector is kept for the projector.
  const Point start{capsule().x + 10, capsule().y + 10};
  ASSERT_NO_FATAL_FAILURE(beginDrag(start));
  xdotool({"mousemove", coordinate(start.x - 100), coordinate(start.y)});
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(test::waitUntil([this] { return settings_.value("pos.main").has_value(); }));

  // Unplugged, the capsule goes to the laptop, in the laptop's own place.
  ASSERT_TRUE(monitors_.remove("B"));
  EXPECT_TRUE(test::waitUntil([this] { return onDisplayAt(0); })) << capsule().maxX();
  EXPECT_EQ(overlay_->screen()->key, laptop);
  EXPECT_TRUE(eventually([this] { return capsuleShows(); }));

  ASSERT_TRUE(monitors_.add("B", 640, 0, 640, 800, false));
  EXPECT_TRUE(test::waitUntil([this] { return overlay_->screen()->frame.x == 640; }));
  EXPECT_NEAR(capsule().maxX(), 640 + 640 - (24 + 300) / 3.0, 1);
}

// Window managers other than mutter publish one work area for the whole desktop; a dock on the
// laptop's screen must not push the capsule down on the projector.
TEST_F(TwoDisplaysTest, ADockOnTheLaptopLeavesTheProjectorsTopClear) {
  if (test::runTool({"sh", "-c", "xprop -root _GTK_WORKAREAS_D0 | grep -q ="}))
    GTEST_SKIP() << "this window manager reports the work areas of its own monitors, not the test's";
  monitors_.setEdid(monitors_.edid("LAP", "Laptop panel"));
  ASSERT_TRUE(monitors_.add("A", 0, 0, 640, 800, true));
  ASSERT_TRUE(monitors_.add("B", 640, 0, 640, 800, false));
  ASSERT_TRUE(test::waitUntil([this] { return onDisplayAt(640); })) << capsule().maxX();
  const double base = overlay_->baseUnit();

  test::OtherWindow dock("dock", {"--dock-width=640", "--dock-top=40"});
  ASSERT_NE(dock.xid(), 0u);
  ASSERT_TRUE(test::waitUntil([this] { return displays_->displays().at(0).workarea.y == 40; }, 10s))
      << "the laptop's dock was not seen";
  EXPECT_EQ(displays_->displays().at(1).workarea, displays_->displays().at(1).frame);
  overlay_->updateInset();
  EXPECT_EQ(overlay_->topInset(), 0);
  EXPECT_NEAR(capsule().y, 14 * base, 1);

  // On the laptop's own screen the capsule keeps below the dock.
  overlay_->choose(displays_->displays().at(0).key);
  EXPECT_TRUE(test::waitUntil([&] { return std::abs(capsule().y - (40 + 14 * base)) < 1; })) << capsule().y;
  dock.close();
  EXPECT_TRUE(test::waitUntil([&] { return std::abs(capsule().y - 14 * base) < 1; }, 10s)) << capsule().y;
}

TEST_F(TwoDisplaysTest, AChosenDisplayIsKeptAndReturnedTo) {
  monitors_.setEdid(monitors_.edid("LAP", "Laptop panel"));
  ASSERT_TRUE(monitors_.add("A", 0, 0, 640, 800, true));
  ASSERT_TRUE(monitors_.add("B", 640, 0, 640, 800, false));
  ASSERT_TRUE(test::waitUntil([this] { return onDisplayAt(640); }));

  overlay_->choose(displays_->displays().at(0).key);
  EXPECT_TRUE(test::waitUntil([this] { return onDisplayAt(0); }));
  EXPECT_TRUE(eventually([this] { return capsuleShows(); }));

  // The projector chosen, then unplugged: the automatic choice has only the laptop left.
  overlay_->choose("main");
  EXPECT_TRUE(test::waitUntil([this] { return onDisplayAt(640); }));
  ASSERT_TRUE(monitors_.remove("B"));
  EXPECT_TRUE(test::waitUntil([this] { return onDisplayAt(0); }));
  EXPECT_EQ(overlay_->chosenScreenID(), "main");
  ASSERT_TRUE(monitors_.add("B", 640, 0, 640, 800, false));
  EXPECT_TRUE(test::waitUntil([this] { return onDisplayAt(640); }));
  EXPECT_TRUE(eventually([this] { return capsuleShows(); }));
}

}  // namespace
}  // namespace tavi
