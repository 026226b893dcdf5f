/*
 * Runs the real control window on an X display and checks the past-practices section as a user
 * meets it, then checks the pictures that LecturePanel saves. The page test waits until the page
 * reports ready, works it with xdotool clicks and keys, and reads the results back through
 * JavaScript and a screenshot. The picture tests need no window: they drive the panel and
 * PixbufPngWriter directly and look at the pixels of the files.
 */
#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <unicode/timezone.h>

#include "base/AppInfo.h"
#include "base/Edition.h"
#include "base/SupportPaths.h"
#include "control/ControlWindow.h"
#include "lecture/LecturePanel.h"
#include "lecture/PixbufPngWriter.h"
#include "outputs/LogSink.h"
#include "tests/support/AppRig.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/DiagCapture.h"
#include "tests/support/GtkTest.h"
#include "tests/support/MainLoop.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebPage.h"
#include "timer/Iso8601.h"

using namespace std::chrono_literals;

namespace tavi {
namespace {

const std::filesystem::path sourceRoot = std::filesystem::weakly_canonical(TAVI_TEST_DATA "/../..");
const std::filesystem::path twoDays = std::filesystem::path(TAVI_TEST_DATA) / "lecture-two-days.jsonl";

// Pixels of one colour (within a small tolerance) in a picture file.
long pixelsOf(const std::filesystem::path& file, guint32 rgb) {
  // A file that cannot be loaded gives -1, which is below the thresholds the tests use, so a
  // missing picture does not pass.
  auto picture = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(file.c_str(), nullptr));
  if (!picture) return -1;
  const int width = gdk_pixbuf_get_width(picture.get()), height = gdk_pixbuf_get_height(picture.get());
  const int stride = gdk_pixbuf_get_rowstride(picture.get()), channels = gdk_pixbuf_get_n_channels(picture.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(picture.get());
  long count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows may be padded, so a row starts at a multiple of the stride and not of width times
      // channels.
      const guchar* p = pixels + y * stride + x * channels;
      // Without the int the subtraction would be unsigned and wrap instead of going negative. A
      // channel may be off by up to 7: for red 0x2a, which is 42, values from 35 to 49 match.
      if (std::abs(p[0] - int(rgb >> 16 & 0xFF)) < 8 && std::abs(p[1] - int(rgb >> 8 & 0xFF)) < 8 &&
          std::abs(p[2] - int(rgb & 0xFF)) < 8)
        ++count;
    }
  return count;
}

constexpr guint32 green = 0x2aa866;
constexpr guint32 amber = 0xffc846;

// The real control window with the real page and its past-practices section over the fixture
// log, read in Seoul's time as the log was written.
class LecturePageTest : public test::GtkTest {
 protected:
  // Time zone, app info and log have to be in place before open() creates the window. The default
  // zone is kept first because the whole process shares it and TearDown has to put it back.
  void SetUp() override {
    GtkTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so it has to be asked for here.
    if (HasFatalFailure()) return;
    zone_.reset(icu::TimeZone::createDefault());
    std::unique_ptr<icu::TimeZone> seoul(icu::TimeZone::createTimeZone("Asia/Seoul"));
    icu::TimeZone::setDefault(*seoul);
    AppInfo::setMain(AppInfo::fromDirectory(sourceRoot));
    std::filesystem::create_directories(supportDirectory());
    // copy_file throws if the target exists, so this relies on a support directory that has no log
    // yet.
    std::filesystem::copy_file(twoDays, supportDirectory() / LogSink::fileName);
    diag_ = std::make_unique<test::DiagCapture>();
  }
  void TearDown() override {
    // The window goes first, while the app info and the time zone it was opened with still hold.
    window_.reset();
    AppInfo::setMain(AppInfo{});
    if (zone_) icu::TimeZone::setDefault(*zone_);
  }

  void open() {
    window_ = std::make_unique<ControlWindow>(rig_.parts(), nullptr);
    window_->show();
    ASSERT_TRUE(test::runMainLoopUntil([&] { return diag_->written().find("ui ready") != std::string::npos; }, 30s))
        << diag_->written();
  }

  WebKitWebView* webView() const { return WEBKIT_WEB_VIEW(window_->view()); }
  unsigned long xid() const {
    return gdk_x11_window_get_xid(gtk_widget_get_window(gtk_widget_get_toplevel(window_->view())));
  }

  nlohmann::json evaluate(const std::string& script) { return test::valueOf(webView(), script); }
  nlohmann::json state() { return evaluate("window.lectureView ? lectureView.state() : null"); }
  bool showsDay(const std::string& day) {
    return test::runMainLoopUntil([&] { return state().value("day", "") == day; }, 30s);
  }
  // Where an element's centre is on the screen, once it is scrolled into the window and the window
  // has stopped growing to the page's height.
  std::pair<int, int> screenPoint(const std::string& id) {
    const std::string inside = "(() => { const e = document.getElementById('" + id +
                               "'); e.scrollIntoView({block: 'nearest'}); const r = e.getBoundingClientRect();"
                               " return r.top >= 0 && r.bottom <= innerHeight && innerHeight === " +
                               "document.documentElement.clientHeight })()";
    // Starts at a height that no widget has, so the first poll cannot pass as steady.
    int height = -1;
    EXPECT_TRUE(test::runMainLoopUntil(
        [&] {
          const int now = gtk_widget_get_allocated_height(window_->view());
          const bool steady = now == height;
          height = now;
          if (!steady) return false;
          // The condition is false on purpose, to wait out 200 ms. The height must match in two
          // polls and again after this pause, or the click could be aimed at a place the element
          // has since left.
          test::waitUntil([] { return false; }, 200ms);
          return gtk_widget_get_allocated_height(window_->view()) == now && evaluate(inside) == true;
        },
        30s))
        << id << " is not in the window";
    const auto box = evaluate("(() => { const r = document.getElementById('" + id +
                              "').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2] })()");
    // The rectangle is relative to the web view and xdotool wants screen coordinates, so the
    // origin is added: a centre at 120.5 with an origin of 40 gives 160.
    gint x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(window_->view()), &x, &y);
    return {x + int(box[0].get<double>()), y + int(box[1].get<double>())};
  }

  test::AppRig rig_;
  std::unique_ptr<test::DiagCapture> diag_;
  std::unique_ptr<ControlWindow> window_;
  std::unique_ptr<icu::TimeZone> zone_;
  test::TempDir shots_;
};

TEST_F(LecturePageTest, ShowsTheDaysBarsAndMovesBetweenDaysByMouseAndKeyboard) {
  open();
  ASSERT_EQ(state().value("open", true), false) << "closed until asked for";

  // The mouse opens the section: the latest day shows.
  ASSERT_TRUE(test::activate(xid()));
  auto [x, y] = screenPoint("lectureOpen");
  ASSERT_TRUE(test::runTool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
  ASSERT_TRUE(showsDay("2026-03-05")) << state() << " clicked at " << x << "," << y;
  EXPECT_EQ(state()["bars"].size(), 2u);

  // The keyboard: ← in the section goes to the day before.
  evaluate("document.getElementById('lecturePrev').focus()");
  // Focus is needed twice: on the button inside the page, set above, and on the web view among the
  // GTK widgets, which has to receive the key.
  gtk_widget_grab_focus(window_->view());
  ASSERT_TRUE(test::runTool({"xdotool", "key", "Left"}));
  ASSERT_TRUE(showsDay("2026-03-04")) << state();

  const auto shown = state();
  const nlohmann::json bars = shown["bars"];
  ASSERT_EQ(bars.size(), 4u) << shown;
  std::vector<std::string> endings;
  for (const auto& bar : bars) endings.push_back(bar["ending"]);
  EXPECT_EQ(endings, (std::vector<std::string>{"ended", "early", "ended", "unrecorded"}));
  EXPECT_EQ(bars[0]["minutes"], 24);
  // One flat list for the whole day: the first four marks belong to the first practice, the last
  // two to later ones. A change has its minutes in its name.
  EXPECT_EQ(shown["marks"], (nlohmann::json{"warn10", "changed5", "changed-1", "warn5", "warn10", "warn10"}));
  ASSERT_EQ(shown["list"].size(), 4u);
  EXPECT_NE(shown["list"][1].get<std::string>().find(loc("일찍 끝냄", "ended early")), std::string::npos);
  // The button is marked with aria-disabled because the disabled attribute could cost it the
  // keyboard focus that is checked below.
  EXPECT_EQ(evaluate("document.getElementById('lecturePrev').getAttribute('aria-disabled')"), "true")
      << "no day before the first";
  EXPECT_EQ(evaluate("document.activeElement.id"), "lecturePrev") << "the keyboard stays on the button";

  // What the teacher sees: the green and the amber bars drawn in the window.
  evaluate("document.getElementById('lecturePicture').scrollIntoView()");
  // With the variable set the screenshot outlives the test; otherwise it goes into a temporary
  // folder. The edition in the name keeps the pictures of different editions apart.
  const char* kept = std::getenv("TAVI_SCREENSHOT_DIR");
  const std::filesystem::path shot =
      (kept ? std::filesystem::path(kept) : shots_.path()) / ("lecture-view-" + std::string(Edition::current().rawValue()) + ".png");
  // Drawing can lag behind the page's state, so a new screenshot is taken at each poll until both
  // colours cover enough pixels.
  EXPECT_TRUE(test::runMainLoopUntil(
      [&] {
        return test::runTool({"import", "-window", std::to_string(xid()), shot.string()}) &&
               pixelsOf(shot, green) > 2000 && pixelsOf(shot, amber) > 1000;
      },
      30s))
      << "green " << pixelsOf(shot, green) << ", amber " << pixelsOf(shot, amber) << " in " << shot;

  // Back by mouse to the later day.
  std::tie(x, y) = screenPoint("lectureNext");
  ASSERT_TRUE(test::runTool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
  EXPECT_TRUE(showsDay("2026-03-05")) << state();
}

TEST(PixbufPngWriterTest, DrawsTheDayIntoAPngOfTwiceItsSize) {
  test::TempDir dir;
  FakeClock clock(*dateFromIso8601UTC("2026-03-07T00:00:00Z"));
  PixbufPngWriter png;
  LecturePanel panel(twoDays, Calendar{"Asia/Seoul"}, clock, png);
  panel.go("2026-03-04");
  const auto file = dir / "day.png";
  ASSERT_TRUE(panel.save(file, "png"));
  auto picture = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(file.c_str(), nullptr));
  ASSERT_TRUE(picture);
  // The picture is 760 wide in its own units and is drawn at scale 2, which gives 1520 pixels.
  EXPECT_EQ(gdk_pixbuf_get_width(picture.get()), 2 * 760);
  EXPECT_GT(pixelsOf(file, amber), 4000) << "the early end";
  EXPECT_GT(pixelsOf(file, green), 10000);

  // A broken SVG and a missing target folder both have to come back as false, and the broken SVG
  // must leave no file behind.
  EXPECT_FALSE(png.write("<svg", dir / "broken.png", 2));
  EXPECT_FALSE(png.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)", dir / "no" / "x.png", 2));
  EXPECT_FALSE(std::filesystem::exists(dir / "broken.png"));
}

bool fontInstalled(const std::string& family) {
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
  bool found = false;
  for (int i = 0; i < count && !found; ++i) found = family == pango_font_family_get_name(families[i]);
  // Only the array is freed; the families in it belong to the font map.
  g_free(families);
  return found;
}

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Whether two picture files hold the same pixels.
bool samePixels(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto one = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(a.c_str(), nullptr));
  auto two = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(b.c_str(), nullptr));
  // Lengths are compared first because std::equal reads as many bytes from the second picture as
  // the first one has.
  if (!one || !two || gdk_pixbuf_get_byte_length(one.get()) != gdk_pixbuf_get_byte_length(two.get())) return false;
  return std::equal(gdk_pixbuf_read_pixels(one.get()),
                    gdk_pixbuf_read_pixels(one.get()) + gdk_pixbuf_get_byte_length(one.get()),
                    gdk_pixbuf_read_pixels(two.get()));
}

// The picture draws text as outlines, so an emoji cannot keep its colours there; it must still be
// the emoji font's glyph, as when the label names that font itself, not the box of a missing one.
TEST(PixbufPngWriterTest, AnEmojiInALabelIsDrawnFromTheEmojiFont) {
  // Without the font both pictures could show the same box and compare equal, which would prove
  // nothing.
  ASSERT_TRUE(fontInstalled("Noto Color Emoji"));
  test::TempDir dir;
  const auto log = dir / "lecture-log.jsonl";
  // The temporary stream closes at the end of this statement, so the log is complete before the
  // panel reads it.
  std::ofstream(log) << R"({"at":"2026-03-04T01:00:20Z","cue":"start","phase":"run","end":"10:20","label":"🙂"})"
                     << "\n"
                     << R"({"at":"2026-03-04T01:20:00Z","cue":"end","phase":"end","end":"10:20","label":"🙂"})"
                     << "\n";
  FakeClock clock(*dateFromIso8601UTC("2026-03-07T00:00:00Z"));
  PixbufPngWriter png;
  LecturePanel panel(log, Calendar{"Asia/Seoul"}, clock, png);
  panel.go("2026-03-04");
  ASSERT_TRUE(panel.save(dir / "day.svg", "svg"));
  ASSERT_TRUE(panel.save(dir / "day.png", "png"));

  std::string named = contents(dir / "day.svg");
  // Begins with the quote that closes the tag's last attribute, so the replacement can add
  // font-family as one more.
  const std::string label = "\">🙂</text>";
  const auto at = named.find(label);
  ASSERT_NE(at, std::string::npos) << named;
  named.replace(at, label.size(), "\" font-family=\"Noto Color Emoji\">🙂</text>");
  // Scale 2 matches the PNG that save writes; another scale would give a different size and a
  // false mismatch.
  ASSERT_TRUE(png.write(named, dir / "named.png", 2));
  EXPECT_TRUE(samePixels(dir / "day.png", dir / "named.png"));
}

}  // namespace
}  // namespace tavi
