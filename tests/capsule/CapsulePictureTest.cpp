// Before the X11 headers, whose None and Bool macros break GoogleTest's declarations.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/JsonSettingsStore.h"
#include "base/X11Displays.h"
#include "capsule/OverlayController.h"
#include "capsule/OverlayPanel.h"
#include "capsule/OverlayTimers.h"
#include "capsule/SkinBridge.h"
#include "platform/GObjectPtr.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/GtkTest.h"
#include "tests/support/TempDir.h"
#include "web/TaviWebView.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace tavi {
namespace {

// The real skin page on the real floating panel, as the program puts it together.
struct Capsule {
  // Members are built in the order they are declared below, whatever this list says: the view
  // first, then the skin and the panel that take it, and the timers last because they take the
  // overlay.
  explicit Capsule(JsonSettingsStore& settings)
      : view(TaviWebView::Options{.ephemeral = true, .transparent = true, .lightweight = true}),
        skin(view, settings),
        panel(view.widget()),
        overlay(skin, panel, displays, settings),
        timers(overlay) {
    // Set before the page loads, so that no message sent while it starts is missed. The handler
    // captures this, so a Capsule must stay where it was built; start() hands it out in a
    // unique_ptr.
    view.onMessage = [this](const json& message) { skin.handleMessage(message); };
    const std::filesystem::path root = TAVI_TEST_DATA "/../../Skin";
    loaded = view.loadFile(root / "skins" / "v7" / "index.html", root);
    skin.setLang("ko");
  }

  // A script's value once the page has run it; null for none or an error.
  json ask(const std::string& script) {
    // Empty means the page has not answered yet, which a plain json could not tell apart from a
    // null answer.
    std::optional<json> answer;
    view.evaluateForJSON(script, [&answer](json value) { answer = std::move(value); });
    test::waitUntil([&] { return answer.has_value(); }, 10s);
    return answer.value_or(json());
  }

  // The page has drawn what it was told and no transition or change mark is under way.
  bool still(bool markShown) {
    // With no mark expected the script ends in a negated test: the badge must lack its show class.
    // A null from ask() is not equal to true, so a script that fails or goes unanswered counts as
    // not still.
    const std::string mark = markShown ? "" : "!";
    return ask("!!window.tavi && document.getAnimations().length === 0 && " + mark +
               "document.getElementById('badge').classList.contains('show')") == true;
  }

  // JSON text is also a valid script literal, so the state goes straight into the call, to the
  // view and not through the SkinBridge.
  void render(const json& state) { view.evaluate("tavi.render(" + state.dump() + ")"); }

  // Asks GDK where the window really is, in root window coordinates, which shoot() and
  // movePointer() need. The panel must be realized, as a widget has no GdkWindow before that.
  Rect frame() const {
    GdkWindow* window = gtk_widget_get_window(panel.window());
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    return {double(x), double(y), double(gdk_window_get_width(window)), double(gdk_window_get_height(window))};
  }

  // Teardown runs in reverse, so the timers and the overlay go before the panel, the skin and the
  // view they were built from.
  TaviWebView view;
  SkinBridge skin;
  X11Displays displays;
  OverlayPanel panel;
  OverlayController overlay;
  OverlayTimers timers;
  bool loaded = false;
};

json running(int remain, const std::string& end = "14:30", const std::string& label = "토론") {
  return {{"phase", "run"}, {"remain", remain}, {"end", end}, {"label", label}};
}

// The state is taken by value, so the caller's object stays as it was; update() adds the keys of
// extra and replaces those both have.
json with(json state, const json& extra) {
  state.update(extra);
  return state;
}

// What the screen shows inside a rectangle, as RGB bytes.
struct Picture {
  int width = 0;
  int height = 0;
  // Three bytes a pixel, row by row without padding, so the size is width * height * 3; compare()
  // relies on that to turn an index into a position.
  std::vector<unsigned char> rgb;
  bool operator==(const Picture&) const = default;
};

// Reads the root window, so the picture includes whatever lies behind the panel's transparent
// parts. An area of 244 by 104 at 3112, 24 becomes the geometry 244x104+3112+24. Null when the
// tool fails or its file cannot be read.
std::optional<Picture> shoot(const Rect& area, const std::filesystem::path& file) {
  const std::string geometry = std::to_string(int(area.width)) + "x" + std::to_string(int(area.height)) + "+" +
                               std::to_string(int(area.x)) + "+" + std::to_string(int(area.y));
  if (!test::runTool({"import", "-window", "root", "-crop", geometry, "+repage", file.string()})) return std::nullopt;
  auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(file.c_str(), nullptr));
  if (!pixbuf) return std::nullopt;
  Picture picture{gdk_pixbuf_get_width(pixbuf.get()), gdk_pixbuf_get_height(pixbuf.get()), {}};
  // Rows of a pixbuf may be padded, so each one starts at y * stride; a fourth channel, if there
  // is one, is skipped.
  const int channels = gdk_pixbuf_get_n_channels(pixbuf.get()), stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < 3; ++c) picture.rgb.push_back(pixels[y * stride + x * channels + c]);
  return picture;
}

// Pixels that differ by more than anti-aliasing may, with the first of them.
struct Difference {
  int count = 0;
  std::string first;
};

Difference compare(const Picture& a, const Picture& b) {
  Difference d;
  // Pictures of different sizes cannot be paired pixel by pixel, so they count as one more than
  // all the pixels of the first.
  if (a.width != b.width || a.height != b.height) return {a.width * a.height + 1, "the sizes differ"};
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
    bool differs = false;
    // One channel is enough to make a pixel differ: 200 against 216 passes, 200 against 217 does
    // not.
    for (std::size_t c = 0; c < 3; ++c) differs |= std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > 16;
    if (!differs) continue;
    if (d.count++ == 0) {
      const int pixel = int(i / 3);
      // Pixel 250 of a picture 244 wide is reported as 6,1.
      d.first = std::to_string(pixel % a.width) + "," + std::to_string(pixel / a.width);
    }
  }
  return d;
}

// One kind of change: what the capsule showed, what changed it, and the state a fresh capsule is
// given to draw the same picture.
struct Change {
  // Also begins the names of the picture files, so it has to be unique in the list and fit for a
  // file name.
  const char* name;
  std::function<void(Capsule&)> before;
  std::function<void(Capsule&)> change;
  std::function<void(Capsule&)> fresh;
  // The badge must be showing, or gone, before a picture counts; hovered asks the same of the
  // controller, and has the fresh capsule pointed at.
  bool markShown = false;
  bool hovered = false;
};

class CapsulePictureTest : public test::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    // A fatal failure in the base SetUp() leaves only that function, so it has to be looked for
    // here.
    if (HasFatalFailure()) return;
    // Away from the corner, where the hover test puts it back.
    ASSERT_TRUE(test::movePointer(100, 700));
  }

  // The settled picture of the panel, once two screenshots in a row agree.
  std::optional<Picture> settledPicture(Capsule& capsule, const Change& change, const char* which) {
    // Kept across the tries that are skipped below, so the two pictures that must agree are
    // successive shots but not always successive tries.
    std::optional<Picture> last;
    const auto file = shots() / (std::string(change.name) + "-" + which + ".png");
    for (int tries = 0; tries < 80; ++tries) {
      test::waitUntil([] { return false; }, 150ms);
      if (!capsule.still(change.markShown)) continue;
      if (capsule.overlay.hovered() != change.hovered) continue;
      auto now = shoot(capsule.frame(), file);
      // The page is asked again after the shot, because a change mark may have started to fade
      // while it was taken. Equality is exact here; the tolerance in compare() is for pictures of
      // two different capsules.
      if (now && last && *now == *last && capsule.still(change.markShown)) return now;
      last = now;
    }
    return std::nullopt;
  }

  // Uses EXPECT_ because GoogleTest's ASSERT_ macros work only in functions that return void.
  std::unique_ptr<Capsule> start() {
    auto capsule = std::make_unique<Capsule>(settings_);
    EXPECT_TRUE(capsule->loaded);
    EXPECT_TRUE(test::waitUntil([&] { return capsule->ask("!!window.tavi") == true; }, 30s)) << "no skin";
    return capsule;
  }

  void pointAtCapsule(Capsule& capsule) {
    const Rect frame = capsule.frame();
    ASSERT_TRUE(test::movePointer(int(frame.maxX() - 80), int(frame.y + 50)));
  }

  // The picture after the change, and a fresh capsule's picture of the same state.
  std::optional<Difference> tryChange(const Change& change) {
    // Null means that a picture never settled, and the caller tries again; a Difference, even of
    // no pixels, is a result. The live capsule is destroyed at the end of its block, so the two
    // are never on the screen together. Both use settings_, which is how the fresh one gets a
    // scale the live one stored.
    std::optional<Picture> live, fresh;
    Rect liveFrame;
    {
      auto capsule = start();
      change.before(*capsule);
      // Only the name and the two false defaults matter here; the empty functions are not called.
      // Without this wait the change could arrive before the first state was drawn.
      if (!settledPicture(*capsule, Change{.name = change.name}, "before")) return std::nullopt;
      change.change(*capsule);
      live = settledPicture(*capsule, change, "live");
      liveFrame = capsule->frame();
    }
    {
      auto capsule = start();
      change.fresh(*capsule);
      if (change.hovered) pointAtCapsule(*capsule);
      fresh = settledPicture(*capsule, change, "fresh");
      if (capsule->frame() != liveFrame) return Difference{1, "the fresh panel lies elsewhere"};
    }
    test::movePointer(100, 700);
    if (!live || !fresh) return std::nullopt;
    return compare(*live, *fresh);
  }

  // TAVI_SHOT_DIR keeps the pictures for a person to look at.
  std::filesystem::path shots() const {
    const char* keep = std::getenv("TAVI_SHOT_DIR");
    return keep ? std::filesystem::path(keep) : dir_.path();
  }

  test::TempDir dir_;
  JsonSettingsStore settings_;
};

TEST_F(CapsulePictureTest, EveryChangeLeavesThePictureAFreshCapsuleDrawsOfTheSameState) {
  const json changed = {{"cue", "changed"}, {"delta", "+1분"}, {"mark", "+1"}};
  // The returned functions hold copies of their states, since they run after these arguments are
  // gone.
  auto render = [](json state) { return [state](Capsule& c) { c.render(state); }; };
  auto renders = [](json first, json second) {
    return [first, second](Capsule& c) {
      c.render(first);
      c.render(second);
    };
  };
  // Where the picture is taken with the mark gone, as in mark-faded, amber, red and end, the fresh
  // state leaves out the cue; mark-shown has it in both.
  const std::vector<Change> changes = {
      {"ten-to-nine", render(running(10)), render(running(9)), render(running(9))},
      {"hundred-to-ninety-nine", render(running(100)), render(running(99)), render(running(99))},
      {"end-time", render(running(20)), render(running(20, "14:31")), render(running(20, "14:31"))},
      {"mark-shown", render(running(20)), render(with(running(21, "14:31"), changed)),
       render(with(running(21, "14:31"), changed)), true},
      {"mark-faded", render(running(20)), render(with(running(21, "14:31"), changed)),
       render(running(21, "14:31"))},
      {"amber", render(running(11)), render(with(running(10), {{"cue", "warn10"}})), render(running(10))},
      {"red", render(running(6)), render(with(running(5), {{"cue", "warn5"}})), render(running(5))},
      {"end", render(running(1)),
       render(json{{"phase", "end"}, {"remain", 0}, {"end", "14:30"}, {"label", "토론"}, {"cue", "end"}}),
       render(json{{"phase", "end"}, {"remain", 0}, {"end", "14:30"}, {"label", "토론"}})},
      {"new-label", render(running(20)), render(running(20, "14:30", "모둠 발표")),
       render(running(20, "14:30", "모둠 발표"))},
      {"minimized-and-back", render(running(20)),
       [](Capsule& c) {
         // Waits until the page shows its small form, then half a second more; otherwise
         // setMini(false) could come before anything had changed.
         c.skin.setMini(true);
         test::waitUntil([&] { return c.ask("document.getElementById('mini').hidden") == false; }, 10s);
         test::waitUntil([] { return false; }, 500ms);
         c.skin.setMini(false);
       },
       render(running(20))},
      {"scale", render(running(20)), [](Capsule& c) { c.overlay.setScale(1.25); }, render(running(20))},
      {"hover-shown", render(running(20)), [this](Capsule& c) { pointAtCapsule(c); }, render(running(20)), false,
       true},
      {"hover-hidden", render(running(20)),
       [this](Capsule& c) {
         pointAtCapsule(c);
         test::waitUntil([&] { return c.overlay.hovered(); }, 10s);
         test::waitUntil([] { return false; }, 500ms);
         test::movePointer(100, 700);
       },
       renders(running(21), running(20))},
  };
  for (const Change& change : changes) {
    std::optional<Difference> difference;
    // A change mark fades after a few seconds: a slow screenshot of it is taken again.
    for (int attempt = 0; attempt < 3 && !difference; ++attempt) difference = tryChange(change);
    // setScale() stores its value in the settings that all changes share, so it is removed before
    // the next one starts.
    settings_.remove("scale");
    ASSERT_TRUE(difference) << change.name << ": the capsule never settled";
    EXPECT_LE(difference->count, 12) << change.name << ": " << difference->count << " pixels differ, first at "
                                     << difference->first << " (pictures in " << shots() << ")";
  }
}

}  // namespace
}  // namespace tavi
