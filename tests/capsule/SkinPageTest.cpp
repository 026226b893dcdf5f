#include <gtest/gtest.h>
#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "capsule/BackdropMatte.h"
#include "platform/GObjectPtr.h"
#include "tests/support/GtkTest.h"
#include "tests/support/MainLoop.h"
#include "tests/support/PolicyProbe.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebPage.h"

using namespace std::chrono_literals;

namespace tavi {
namespace {

using json = nlohmann::json;

constexpr int kWidth = 640;
constexpr int kHeight = 400;
constexpr double kPin = 20;  // the capsule's distance from the page's top and right edges
const char* const kLabel = "<img src=x onerror=alert(1)>";

json runAt(int remain, const char* cue = nullptr) {
  json s = {{"phase", "run"}, {"remain", remain}, {"end", "14:30"}, {"label", kLabel}};
  if (cue) s["cue"] = cue;
  return s;
}

const json kEnd = {{"phase", "end"}, {"remain", 0}, {"end", "14:30"}, {"label", kLabel}, {"cue", "end"}};

// The same state without its cue, as the native side replays it.
json quiet(json snapshot) {
  snapshot.erase("cue");
  return snapshot;
}

struct Spot {
  double x = 0;
  double y = 0;
};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The capsule skin in a real, transparent web view with the "tavi" message handler the native
// side uses, in a window with room for every form of the capsule.
class SkinPageTest : public test::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    if (HasFatalFailure()) return;
    page_ = std::make_unique<test::WebPage>(kWidth, kHeight, true);
    ASSERT_TRUE(page_->handlerRegistered());
    g_autofree char* file = g_canonicalize_filename(TAVI_TEST_DATA "/../../Skin/skins/v7/index.html", nullptr);
    ASSERT_TRUE(g_file_test(file, G_FILE_TEST_IS_REGULAR)) << file;
    g_autofree char* uri = g_filename_to_uri(file, nullptr, nullptr);
    page_->load(uri);
    ASSERT_TRUE(page_->waitForMessages(1)) << "the skin never posted";
  }

  // Evaluates a script; its value as JSON (null for undefined). A script error fails the test.
  json js(const std::string& script) {
    test::Evaluation e = page_->evaluate(script);
    EXPECT_EQ(e.error, "") << script;
    return e.value;
  }

  void render(const json& snapshot) { js("tavi.render(" + snapshot.dump() + ")"); }
  std::string hit(Spot p) { return js("tavi.hit(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"); }
  std::string shownText() { return js("document.body.innerText"); }
  double innerWidth() { return js("innerWidth"); }

  // The latest geometry the page posted, once it satisfies `wanted` (the latest one anyway).
  json rectWhen(const std::function<bool(const json&)>& wanted) {
    auto latest = [&] {
      for (auto it = page_->messages.rbegin(); it != page_->messages.rend(); ++it)
        if ((*it)["type"] == "rect") return *it;
      return json();
    };
    EXPECT_TRUE(test::runMainLoopUntil([&] { return !latest().is_null() && wanted(latest()); }, 10s))
        << "latest rect: " << latest().dump();
    return latest();
  }

  json shownRect() {
    return rectWhen([](const json& r) { return r["w"] > 0 && r["h"] > 0 && r["mini"] == false; });
  }

  // Polls a script until it gives true, for at most ten seconds.
  bool waitFor(const std::string& condition) {
    for (int i = 0; i < 200; ++i) {
      if (js(condition) == true) return true;
      test::runMainLoopUntil([] { return false; }, 50ms);
    }
    return false;
  }

  // No transition runs: between updates the page must be still.
  bool settled() { return waitFor("document.getAnimations().length === 0"); }

  // The middle of the capsule in page coordinates, from its reported size and the corner pin.
  Spot capsuleCentre(const json& rect) {
    return {innerWidth() - kPin - rect["w"].get<double>() / 2, kPin + rect["h"].get<double>() / 2};
  }

  Spot centreOf(const std::string& selector) {
    json box = js("(r => [r.left + r.width / 2, r.top + r.height / 2])(document.querySelector('" + selector +
                  "').getBoundingClientRect())");
    return {box[0], box[1]};
  }

  // The visible page with a transparent background, as an image surface.
  Surface snapshot() {
    GObjectPtr<GAsyncResult> result = test::awaitResult([&](GAsyncReadyCallback done, gpointer data) {
      webkit_web_view_get_snapshot(page_->view(), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                   WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, nullptr, done, data);
    });
    Surface none(nullptr, cairo_surface_destroy);
    if (!result) return none;
    g_autoptr(GError) error = nullptr;
    Surface shot(webkit_web_view_get_snapshot_finish(page_->view(), result.get(), &error), cairo_surface_destroy);
    EXPECT_TRUE(shot) << (error ? error->message : "");
    if (!shot) return none;
    // Painted onto an image surface of our own, whose pixels can be read whatever WebKit returned.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_t* probe = cairo_create(shot.get());
    cairo_clip_extents(probe, &x1, &y1, &x2, &y2);
    cairo_destroy(probe);
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(x2 - x1), int(y2 - y1)), cairo_surface_destroy);
    cairo_t* cr = cairo_create(image.get());
    cairo_set_source_surface(cr, shot.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image.get());
    return image;
  }

  std::unique_ptr<test::WebPage> page_;
};

// The page's upper half with each pixel's alpha recovered, as the floating panel shows it.
Surface matted(cairo_surface_t* page) {
  const int width = cairo_image_surface_get_width(page), height = cairo_image_surface_get_height(page) / 2;
  Surface out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
  const unsigned char* pixels = cairo_image_surface_get_data(page);
  const int stride = cairo_image_surface_get_stride(page);
  for (int y = 0; y < height; ++y)
    BackdropMatte::recoverRow(
        reinterpret_cast<const uint32_t*>(pixels + y * stride),
        reinterpret_cast<const uint32_t*>(pixels + (2 * height - 1 - y) * stride),
        reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(out.get()) + y * cairo_image_surface_get_stride(out.get())),
        width);
  cairo_surface_mark_dirty(out.get());
  return out;
}

uint32_t pixelAt(cairo_surface_t* image, int x, int y) {
  const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
  return reinterpret_cast<const uint32_t*>(row)[x];
}

uint8_t alphaAt(cairo_surface_t* image, Spot p) { return pixelAt(image, int(p.x), int(p.y)) >> 24; }

// Opaque yellow pixels in a box (left, top, width, height) of the picture: the face of 🙂 in a
// colour emoji font, where a missing glyph or a plain font draws only white and grey.
int yellowPixelsIn(cairo_surface_t* image, const json& box) {
  const double left = box[0], top = box[1], right = left + box[2].get<double>(), bottom = top + box[3].get<double>();
  const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
  int count = 0;
  for (int y = std::max(0, int(top)); y < std::min(height, int(bottom)); ++y)
    for (int x = std::max(0, int(left)); x < std::min(width, int(right)); ++x) {
      const uint32_t p = pixelAt(image, x, y);
      const int a = p >> 24, r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      if (a > 200 && r > 200 && g > 150 && b < 100) ++count;
    }
  return count;
}

TEST_F(SkinPageTest, SaysReadyWithTheWholeScriptInterfaceAndDrawsNothingBeforeARender) {
  // Nothing is drawn yet, so no geometry comes with the readiness.
  ASSERT_EQ(page_->messages.size(), 1u);
  EXPECT_EQ(page_->messages[0], (json{{"type", "ready"}}));
  EXPECT_EQ(js("Object.keys(tavi).sort()"),
            (json{"hit", "hover", "mini", "music", "pointer", "render", "setLang", "setUnit", "setVolume", "slide",
                  "song"}));
  EXPECT_EQ(js("document.getElementById('stack').hidden && document.getElementById('mini').hidden"), true);
  EXPECT_EQ(hit({innerWidth() - 60, 40}), "");
}

TEST_F(SkinPageTest, ItsPolicyRefusesOutsideAddressesAndInjectedScripts) {
  test::OutsideServer outside;
  const auto [refused, probe] = test::probePolicy([&](const std::string& s) { return js(s); }, outside.origin());
  EXPECT_TRUE(refused) << probe.dump();
  EXPECT_EQ(probe.value("inlineRan", true), false);
  EXPECT_EQ(outside.requests, 0);
}

TEST_F(SkinPageTest, RunShowsMinutesEndAndTheLabelAsTextPinnedToTheCorner) {
  render(runAt(12, "start"));
  const json rect = shownRect();
  const std::string text = shownText();
  EXPECT_NE(text.find(kLabel), std::string::npos) << text;
  EXPECT_NE(text.find("12"), std::string::npos) << text;
  EXPECT_NE(text.find("14:30"), std::string::npos) << text;
  EXPECT_EQ(js("document.querySelectorAll('img').length"), 0);
  // The native panel puts the capsule's top-right corner 20 points in from its own.
  const json cap = js("(r => [innerWidth - r.right, r.top, r.width, r.height])"
                      "(document.getElementById('cap').getBoundingClientRect())");
  EXPECT_EQ(cap[0], kPin);
  EXPECT_EQ(cap[1], kPin);
  EXPECT_NEAR(cap[2].get<double>(), rect["w"].get<double>(), 0.01);
  EXPECT_NEAR(cap[3].get<double>(), rect["h"].get<double>(), 0.01);

  // The same state again changes nothing drawn, so nothing is posted.
  const size_t posted = page_->messages.size();
  render(runAt(12));
  js("tavi.setLang('ko')");
  EXPECT_EQ(page_->messages.size(), posted);

  // A label far too long for a projector corner is cut, not allowed to widen the capsule.
  const double width = rect["w"];
  render({{"phase", "run"}, {"remain", 12}, {"end", "14:30"}, {"label", std::string(300, 'W')}});
  const json cut = rectWhen([&](const json& r) { return r["w"] != width; });
  EXPECT_LE(cut["w"].get<double>(), 470);
}

TEST_F(SkinPageTest, AnEmojiInTheLabelIsDrawnInColour) {
  render({{"phase", "run"}, {"remain", 12}, {"end", "14:30"}, {"label", "토론 🙂"}});
  shownRect();
  ASSERT_TRUE(settled());
  const json label =
      js("(r => [r.left, r.top, r.width, r.height])(document.getElementById('label').getBoundingClientRect())");
  int yellow = 0;
  // The emoji font may load after the first frame: look until it is drawn.
  EXPECT_TRUE(test::runMainLoopUntil(
      [&] {
        Surface image = snapshot();
        yellow = image ? yellowPixelsIn(image.get(), label) : 0;
        return yellow > 30;
      },
      20s))
      << yellow << " yellow pixels in the label at " << label.dump();
}

TEST_F(SkinPageTest, HoverShowsTheBarAndHitNamesWhatLiesUnderAPoint) {
  render(runAt(12, "start"));
  const json rest = shownRect();
  const Spot minus{rest["ax"].get<double>() + rest["aw"].get<double>() / 2,
                   rest["ay"].get<double>() + rest["aw"].get<double>() / 2};
  // Before hovering the bar is not drawn: its place is outside the capsule.
  EXPECT_EQ(hit(minus), "");
  EXPECT_EQ(js("getComputedStyle(document.getElementById('bar')).visibility"), "hidden");

  js("tavi.hover(true)");
  const json rect = shownRect();
  EXPECT_EQ(js("getComputedStyle(document.getElementById('bar')).visibility"), "visible");
  EXPECT_GT(rect["hh"], rect["h"]);
  EXPECT_GE(rect["hw"], rect["w"]);
  EXPECT_GT(rect["bw"], 0);
  EXPECT_GT(rect["bh"], 0);
  EXPECT_GT(rect["aw"], 0);
  EXPECT_GT(rect["vw"], 0);
  EXPECT_GT(rect["tw"], 0);
  auto at = [&](const char* key) { return rect[key].get<double>(); };
  // The bar hangs under the capsule, within the hover size.
  EXPECT_GE(at("ay"), kPin + at("h"));
  EXPECT_LE(at("vy") + at("vh"), kPin + at("hh"));

  const double half = at("aw") / 2;
  const struct {
    const char* what;
    Spot at;
    const char* answer;
  } cases[] = {
      {"−1", {at("ax") + half, at("ay") + half}, "minus1"},
      {"+1", {at("bx") + half, at("ay") + half}, "plus1"},
      {"close", centreOf("[data-act=close]"), "close"},
      {"minimize", centreOf("[data-act=minimize]"), "minimize"},
      {"music", centreOf("[data-act=music]"), "music"},
      {"volume pill", {at("vx") + at("vw") / 2, at("vy") + at("vh") / 2}, "cap"},
      {"capsule body", capsuleCentre(rect), "cap"},
      {"top-left page corner", {5, 5}, ""},
      {"right margin", {innerWidth() - kPin / 2, kPin + 10}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hit(c.at), c.answer) << c.what;

  // The pointer lights the button under it and names it.
  const Spot plus = cases[1].at;
  js("tavi.pointer(" + std::to_string(plus.x) + "," + std::to_string(plus.y) + ")");
  EXPECT_EQ(js("document.querySelector('[data-act=plus1]').classList.contains('hot')"), true);
  EXPECT_EQ(js("document.getElementById('tip').textContent"), "1분 더하기");

  // The knob sits where the reported track puts the volume.
  js("tavi.setVolume(40)");
  const Spot knob = centreOf(".knob");
  EXPECT_NEAR(knob.x, at("tx") + 0.4 * at("tw"), 0.5);
  js("tavi.slide(true)");
  EXPECT_EQ(js("['sliding', 'hot'].every(c => document.getElementById('vol').classList.contains(c))"), true);
  EXPECT_EQ(js("document.getElementById('tip').textContent"), "음량 40");

  js("tavi.hover(false)");
  EXPECT_EQ(hit(minus), "");
}

TEST_F(SkinPageTest, EndShowsTheEndAndDimsTheButtonsThatOnlyWorkWhileRunning) {
  render(kEnd);
  json rect = shownRect();
  const std::string text = shownText();
  EXPECT_NE(text.find("끝"), std::string::npos) << text;
  EXPECT_NE(text.find("14:30"), std::string::npos) << text;
  js("tavi.hover(true)");
  rect = shownRect();
  const double half = rect["aw"].get<double>() / 2;
  EXPECT_EQ(hit({rect["ax"].get<double>() + half, rect["ay"].get<double>() + half}), "cap");
  EXPECT_EQ(hit(centreOf("[data-act=music]")), "cap");
  EXPECT_EQ(hit(centreOf("[data-act=close]")), "close");
  EXPECT_EQ(hit(centreOf("[data-act=minimize]")), "minimize");
}

TEST_F(SkinPageTest, MiniIsASmallPillThatExpandsWhereverItIsClicked) {
  render(runAt(12, "start"));
  const json full = shownRect();
  js("tavi.mini(true)");
  const json mini = rectWhen([](const json& r) { return r["mini"] == true; });
  EXPECT_GT(mini["w"], 0);
  EXPECT_LT(mini["w"], full["w"]);
  EXPECT_LT(mini["h"], full["h"]);
  EXPECT_EQ(mini["hw"], mini["w"]);
  EXPECT_EQ(mini["hh"], mini["h"]);
  EXPECT_EQ(mini["bw"], 0);
  EXPECT_EQ(mini["aw"], 0);
  EXPECT_EQ(mini["vw"], 0);
  EXPECT_NE(shownText().find("12"), std::string::npos);

  js("tavi.hover(true)");
  const double right = innerWidth() - kPin, w = mini["w"], h = mini["h"];
  for (Spot p : {Spot{right - w / 2, kPin + h / 2}, Spot{right - 1, kPin + 1}, Spot{right - w + 1, kPin + h - 1}})
    EXPECT_EQ(hit(p), "expand") << p.x << "," << p.y;
  EXPECT_EQ(hit({right + 1, kPin + 1}), "");
  EXPECT_EQ(hit({right - w / 2, kPin + h + 2}), "");

  js("tavi.mini(false)");
  EXPECT_EQ(rectWhen([](const json& r) { return r["mini"] == false; })["w"], full["w"]);
}

TEST_F(SkinPageTest, HiddenDrawsNothingAndReportsAZeroSize) {
  render(runAt(12, "start"));
  const json rect = shownRect();
  for (bool mini : {false, true}) {
    js(std::string("tavi.mini(") + (mini ? "true" : "false") + ")");
    render({{"phase", "hidden"}, {"remain", 0}});
    const json gone = rectWhen([](const json& r) { return r["w"] == 0; });
    for (const char* key : {"w", "h", "hw", "hh", "bw", "bh", "vw", "aw"}) EXPECT_EQ(gone[key], 0) << key;
    EXPECT_EQ(gone["mini"], false);
    EXPECT_EQ(hit(capsuleCentre(rect)), "");
    EXPECT_EQ(shownText(), "");
    render(runAt(12));
    rectWhen([](const json& r) { return r["w"] > 0; });
  }
}

TEST_F(SkinPageTest, TextsFollowTheLanguage) {
  const struct {
    const char* lang;
    json snapshot;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  } cases[] = {
      {"ko", runAt(12), {"분 남음", "14:30까지"}, {"min left"}},
      {"en", runAt(12), {"min left", "until 14:30"}, {"분 남음"}},
      {"ko", kEnd, {"끝", "종료 시각"}, {"Time's up"}},
      {"en", kEnd, {"Time's up", "Ended at"}, {"끝"}},
  };
  for (const auto& c : cases) {
    js(std::string("tavi.setLang('") + c.lang + "')");
    render(c.snapshot);
    const std::string text = shownText();
    for (const auto& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << c.lang << ": " << text;
    for (const auto& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << c.lang << ": " << text;
  }
  // Anything but "en" is Korean.
  js("tavi.setLang('fr')");
  EXPECT_NE(shownText().find("종료 시각"), std::string::npos);
}

TEST_F(SkinPageTest, EverySizeFollowsTheUnit) {
  render(runAt(12, "start"));
  const json one = shownRect();
  js("tavi.setUnit(2)");
  const json two = rectWhen([&](const json& r) { return r["w"] != one["w"]; });
  for (const char* key : {"w", "h", "hw", "hh", "bw", "aw", "tw"})
    EXPECT_NEAR(two[key].get<double>() / one[key].get<double>(), 2.0, 0.1) << key;
  js("tavi.setUnit(1)");
  EXPECT_EQ(rectWhen([&](const json& r) { return r["w"] == one["w"]; }), one);
}

// Where the label's text is drawn: its characters, whether it overflows its box (and so ends in
// "…"), whether every line box of the text lies inside the label and inside the capsule's padding
// box, and its font size in pixels.
const char* const kLabelDrawn = R"((() => {
  const label = document.getElementById('label'), cap = document.getElementById('cap');
  const c = cap.getBoundingClientRect();
  const padding = { left: c.left + cap.clientLeft, top: c.top + cap.clientTop,
                    right: c.left + cap.clientLeft + cap.clientWidth, bottom: c.top + cap.clientTop + cap.clientHeight };
  const within = (r, box) => r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom;
  const range = document.createRange();
  range.selectNodeContents(label);
  const lines = Array.from(range.getClientRects());
  const own = label.getBoundingClientRect();
  return { text: label.textContent, overflow: label.scrollWidth - label.clientWidth,
           inside: lines.length > 0 && lines.every(r => within(r, own) && within(r, padding)),
           size: parseFloat(getComputedStyle(label).fontSize), w: c.width, h: c.height };
})())";

TEST_F(SkinPageTest, TheLongestLabelReadsWholeAtEverySizeAndAShortOneKeepsItsFont) {
  const struct {
    const char* what;
    const char* label;
    bool fitsToday;
  } labels[] = {
      {"20 Korean letters", "가나다라마바사아자차카타파하가나다라마바", false},
      {"20 wide Latin letters", "WWWWWWWWWWWWWWWWWWWW", false},
      {"a short label", "토론", true},
  };
  for (const char* lang : {"ko", "en"}) {
    for (double unit : {0.8, 1.0, 1.25, 1.5}) {
      for (const auto& c : labels) {
        const std::string where = std::string(c.what) + ", " + lang + ", unit " + std::to_string(unit);
        js(std::string("tavi.setLang('") + lang + "'); tavi.setUnit(" + std::to_string(unit) + ")");
        render({{"phase", "run"}, {"remain", 12}, {"end", "14:30"}, {"label", c.label}});
        const json drawn = js(kLabelDrawn);
        EXPECT_EQ(drawn["text"], c.label) << where;
        EXPECT_LE(drawn["overflow"].get<double>(), 0) << where;
        EXPECT_EQ(drawn["inside"], true) << where;
        const double size = drawn["size"], today = 22 * unit;
        if (c.fitsToday)
          EXPECT_NEAR(size, today, 0.01) << where;
        else  // still no smaller than the song line under it
          EXPECT_GE(size, 16 * unit) << where;
        // The panel takes the capsule's size from what the page reports.
        const json rect = rectWhen([&](const json& r) {
          return std::abs(r["w"].get<double>() - drawn["w"].get<double>()) < 0.01 &&
                 std::abs(r["h"].get<double>() - drawn["h"].get<double>()) < 0.01;
        });
        EXPECT_NEAR(rect["w"].get<double>(), drawn["w"].get<double>(), 0.01) << where;
      }
    }
  }
}

TEST_F(SkinPageTest, TenAndFiveMinutesAndTheEndEachLookDifferent) {
  const std::string style =
      "[getComputedStyle(document.getElementById('big')).color,"
      " getComputedStyle(document.getElementById('cap')).backgroundColor]";
  auto look = [&](const json& snapshot) {
    render(snapshot);
    EXPECT_TRUE(settled());
    return js(style);
  };
  const json calm = look(runAt(11)), ten = look(runAt(10)), five = look(runAt(5)), end = look(kEnd);
  EXPECT_EQ(look(runAt(12)), calm);
  EXPECT_EQ(look(runAt(6)), ten);
  EXPECT_EQ(look(runAt(1)), five);
  EXPECT_NE(calm, ten);
  EXPECT_NE(ten, five);
  EXPECT_NE(five, end);
  EXPECT_NE(calm, end);
}

TEST_F(SkinPageTest, AChangeShowsItsMarkBrieflyAndThenThePageIsStill) {
  render(runAt(12, "start"));
  shownRect();
  json changed = {{"phase", "run"}, {"remain", 14}, {"end", "14:32"}, {"mark", "+2"}, {"delta", "+2분"}};
  const std::string badge = "(b => [b.textContent, getComputedStyle(b).opacity])(document.getElementById('badge'))";
  changed["cue"] = "changed";
  render(changed);
  EXPECT_EQ(js(badge), (json{"+2분", "1"}));
  EXPECT_TRUE(waitFor("getComputedStyle(document.getElementById('badge')).opacity === '0'"));
  EXPECT_TRUE(settled()) << "something still moves after the mark";
  // The same state replayed without its cue does not bring the mark back.
  render(quiet(changed));
  EXPECT_EQ(js(badge)[1], "0");
  EXPECT_EQ(js("document.getAnimations().length"), 0);
}

TEST_F(SkinPageTest, MusicStateAndSongLineShowAsText) {
  render(runAt(12, "start"));
  const json bare = shownRect();
  js("tavi.music('playing')");
  js(std::string("tavi.song(") + json::array({"Title <b>x</b>"}).dump() + "[0])");
  const json withSong = rectWhen([&](const json& r) { return r["h"] > bare["h"]; });
  EXPECT_GE(withSong["w"].get<double>(), bare["w"].get<double>());
  std::string text = shownText();
  EXPECT_NE(text.find("재생 중"), std::string::npos) << text;
  EXPECT_NE(text.find("Title <b>x</b>"), std::string::npos) << text;

  js("tavi.music('paused')");
  EXPECT_NE(shownText().find("일시정지"), std::string::npos);
  // A state word the page does not know keeps the line, with the note alone.
  js("tavi.music('buffering')");
  text = shownText();
  EXPECT_EQ(text.find("buffering"), std::string::npos) << text;
  EXPECT_NE(text.find("Title <b>x</b>"), std::string::npos) << text;
  // Off drops the line and its stale title; a later notice shows again.
  js("tavi.music('off')");
  EXPECT_EQ(rectWhen([&](const json& r) { return r["h"] == bare["h"]; })["h"], bare["h"]);
  EXPECT_EQ(shownText().find("Title"), std::string::npos);
  js("tavi.song('폴더에 음악이 없어요')");
  EXPECT_NE(shownText().find("폴더에 음악이 없어요"), std::string::npos);
}

TEST_F(SkinPageTest, GeometryFollowsThePanelWhenItIsResized) {
  render(runAt(12, "start"));
  const json before = shownRect();
  const double widthBefore = innerWidth();
  // As the panel does: the hover size, a 20-point margin and 4 points of slack.
  const int w = int(std::ceil(2 * kPin + before["hw"].get<double>() + 4));
  const int h = int(std::ceil(2 * kPin + before["hh"].get<double>() + 4));
  gtk_window_resize(page_->window(), w, h);
  const json after = rectWhen([&](const json& r) { return r["vx"] != before["vx"]; });
  const double moved = innerWidth() - widthBefore;
  EXPECT_EQ(innerWidth(), w);
  for (const char* key : {"vx", "tx", "ax", "bx"})
    EXPECT_NEAR(after[key].get<double>(), before[key].get<double>() + moved, 0.02) << key;
  EXPECT_EQ(after["w"], before["w"]);
  // Everything the hover shows lies inside the panel's margin.
  EXPECT_GE(after["ax"].get<double>(), kPin);
}

// Looks for real: the page over nothing must be transparent, the capsule solid enough to read
// over any slide. Set TAVI_SHOT_DIR to keep the pictures.
TEST_F(SkinPageTest, ShowsTransparentAroundASolidCapsuleOnceMatted) {
  test::TempDir temp;
  const char* keep = std::getenv("TAVI_SHOT_DIR");
  const std::filesystem::path dir = keep ? std::filesystem::path(keep) : temp.path();
  js("tavi.music('playing'); tavi.song('Gymnopédie No.1'); tavi.setVolume(60)");
  const struct {
    const char* name;
    std::string script;
  } scenes[] = {
      {"run", "tavi.render(" + runAt(12).dump() + ")"},
      {"hover",
       "tavi.hover(true); (r => tavi.pointer(r.left + 5, r.top + 5))"
       "(document.querySelector('[data-act=plus1]').getBoundingClientRect())"},
      {"five", "tavi.hover(false); tavi.render(" + runAt(4).dump() + ")"},
      {"end-en", "tavi.setLang('en'); tavi.render(" + quiet(kEnd).dump() + ")"},
      {"mini", "tavi.setLang('ko'); tavi.render(" + runAt(8).dump() + "); tavi.mini(true)"},
  };
  for (const auto& scene : scenes) {
    js(scene.script);
    const json rect = rectWhen([](const json& r) { return r["w"] > 0; });
    ASSERT_TRUE(settled());
    Surface page = snapshot();
    ASSERT_TRUE(page);
    // Drawn over opaque backdrops only, so that no pixel of an earlier frame survives an update.
    EXPECT_EQ(alphaAt(page.get(), {5, 5}), 255) << scene.name;
    Surface image = matted(page.get());
    EXPECT_EQ(cairo_surface_write_to_png(image.get(), (dir / (std::string(scene.name) + ".png")).c_str()),
              CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(alphaAt(image.get(), {5, 5}), 0) << scene.name;
    EXPECT_EQ(alphaAt(image.get(), {double(cairo_image_surface_get_width(image.get()) - 5), 5}), 0) << scene.name;
    EXPECT_GE(alphaAt(image.get(), capsuleCentre(rect)), 200) << scene.name;
  }
}

}  // namespace
}  // namespace tavi
