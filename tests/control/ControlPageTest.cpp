/*
 * Loads the control page into a real WebKitGTK view and checks its traffic in both directions:
 * JSON states go in through ui.update, and the shown elements and the messages posted to the "ui"
 * handler are read back. The fixture's open() builds window and view, loads the page and waits for
 * its first message; push() and js() then run scripts and turn the main loop until the answer is
 * there. Messages collect in messages_, with the "size" reports kept apart in sizes_, so a test
 * clears messages_, acts, and waits for it to fill. Some tests go through the X server with real
 * key presses or a screenshot whose QR code an outside tool decodes, so they need a display and
 * those tools.
 */
#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/SettingsCatalogue.h"
#include "platform/GObjectPtr.h"
#include "remote/QrCode.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/GtkTest.h"
#include "tests/support/MainLoop.h"
#include "tests/support/PolicyProbe.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"
#include "web/TaviWebView.h"

using namespace std::chrono_literals;

namespace tavi {
namespace {

using json = nlohmann::json;

// TAVI_TEST_DATA has to be a string literal, since it is joined to the rest by literal
// concatenation. weakly_canonical folds the ".." steps away and does not fail when the end of the
// path is absent.
const std::filesystem::path skinRoot = std::filesystem::weakly_canonical(TAVI_TEST_DATA "/../../Skin");
// Sent to the page in window.TAVI and expected back as its title. The English quit text in
// TextsFollowTheEdition spells the name out again, so the two must change together.
constexpr const char* kAppName = "Classroom Clock";
// Looks like markup on purpose: what the application sends must show as text.
constexpr const char* kLabel = "<b>모둠</b> & 토론";

// In these tests the editions differ in one thing only: global gets a window.TAVI object, kr gets
// none and so shows what the page does without it.
enum class Edition { kr, global };

// What the application pushes during a practice: music playing, one shortcut taken by another
// program, the capsule minimized, the link just refused.
json practiceState() {
  // The JSON library reads a braced list as an object when each element is a pair starting with a
  // string, and as an array otherwise. So {"keysFailed", {"Ctrl+Alt+5"}} holds an array of one
  // string, while a lone pair of strings inside double braces would become an object.
  return {
      {"timer", {{"phase", "run"}, {"remain", 12}, {"end", "14:30"}, {"label", kLabel}}},
      {"login", "yes"},
      {"music",
       {{"kind", "playing"}, {"status", "나오는 중이에요"}, {"hasURL", true}, {"count", 12},
        {"title", "Lofi <i>Study</i> Mix"}}},
      {"chime", "twoTone"},
      {"keysFailed", {"Ctrl+Alt+5"}},
      {"clearURL", false},
      {"minutes", 35},
      {"tested", false},
      {"unfold", false},
      {"capHidden", true},
      {"urlError", "유튜브 주소가 아니에요"},
      {"opt",
       {{"musicOn", true}, {"volume", 45}, {"volDefault", 60}, {"placement", "minimized"}, {"scale", 1.25},
        {"screens", {"Dell U2720Q", "Built-in display"}}, {"screen", 2}, {"lang", "en"}}},
      {"src", {{"source", "youtube"}, {"count", 0}, {"skipped", 0}}},
      {"choices", SettingsCatalogue::pageChoices()}};
}

// Nothing runs: what the page shows between practices.
json idleState() {
  // Starts from the practice state, so the settings are the same in both: 35 minutes, volume 45,
  // scale 1.25. Tests count on those numbers.
  json s = practiceState();
  // Replaced whole, not merged, so that the end time and the label of the running practice go away
  // with it.
  s["timer"] = {{"phase", "hidden"}, {"remain", 0}};
  s["capHidden"] = false;
  s["keysFailed"] = json::array();
  s.erase("urlError");
  return s;
}

// Applies a JSON merge patch to a copy, so the caller's state is left as it was. Objects merge key
// by key, a null removes its key, and arrays are replaced whole. Patching {"opt": {"volume": 80}}
// therefore changes the volume and keeps musicOn, placement and the other options.
json with(json state, const json& patch) {
  state.merge_patch(patch);
  return state;
}

// The control page in a real web view, set up as the control window sets it up: the "ui"
// handler, no stored data, the no-menu script, in the global edition window.TAVI at document
// start, and control_music.js injected as text at document end.
class ControlPageTest : public test::GtkTest {
 protected:
  // Also runs after a failed ASSERT has ended the test body, so no window is left over for the
  // next test.
  void TearDown() override { close(); }

  // May be called again within a test to start over with a fresh page, possibly in the other
  // edition; close() first drops the old page and its messages. It returns void because the ASSERT
  // macros need that.
  void open(Edition edition, bool musicScript = true) {
    close();
    // GTK keeps a reference of its own to a top-level window, so dropping ours does not take the
    // window down; close() has to destroy it explicitly.
    window_ = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // The width is the 460 that TextsFollowTheEdition compares the page's scrollWidth with, so
    // change both or neither.
    gtk_window_set_default_size(GTK_WINDOW(window_.get()), 460, 700);
    view_ = std::make_unique<TaviWebView>(TaviWebView::Options{.messageHandler = "ui", .ephemeral = true});
    // Set before the page loads, or "ready" could arrive with nobody listening. Size reports come
    // whenever the layout changes, so they are kept out of messages_, which tests compare exactly.
    // value() throws on JSON that is not an object, so the page must post objects.
    view_->onMessage = [this](const json& message) {
      if (message.value("a", "") == "size")
        sizes_.push_back(message.value("v", json()));
      else
        messages_.push_back(message);
    };
    view_->addUserScript(TaviWebView::noMenuScript());
    if (edition == Edition::global) {
      // The dumped JSON doubles as a JavaScript object literal. It is injected at document start
      // so that window.TAVI exists before the page's own scripts look for it.
      const json tavi = {{"lang", "en"}, {"edition", "global"}, {"app", kAppName}};
      addScript("window.TAVI=" + tavi.dump() + ";", WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
    }
    if (musicScript) {
      const std::string music = test::readFile(skinRoot / "control" / "control_music.js");
      // An empty script would inject nothing and give the same page as musicScript = false, so the
      // test stops here with a clear cause.
      ASSERT_FALSE(music.empty());
      addScript(music, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
    }
    gtk_container_add(GTK_CONTAINER(window_.get()), view_->widget());
    // Elements have client rectangles only once they are laid out, which shown() relies on, and
    // the window needs its X window for the screenshots and the key presses.
    gtk_widget_show_all(window_.get());
    ASSERT_TRUE(view_->loadFile(skinRoot / "control" / "index.html", skinRoot));
    // A size report does not end this wait, because it goes to the other list. For the page as
    // shipped, the first entry in messages_ is "ready".
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !messages_.empty(); }, 30s)) << "the page never said ready";
  }

  void close() {
    // The window goes first, and the web view widget inside it too, while the view object still
    // exists. The lists are cleared last, so a message that arrives during the teardown does not
    // show up in the next open(). Before the first open() there is no window and the rest does
    // nothing.
    if (window_) gtk_widget_destroy(window_.get());
    window_ = {};
    view_.reset();
    messages_.clear();
    sizes_.clear();
  }

  void addScript(const std::string& source, WebKitUserScriptInjectionTime when) {
    // Top frame only, and the two null lists mean that no address is singled out or excluded. The
    // call returns a reference that belongs to us, which is why it is given back after the view
    // has been handed the script.
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
    view_->addUserScript(script);
    webkit_user_script_unref(script);
  }

  // The value of a script as JSON; null for undefined or a script error.
  json js(const std::string& script) {
    // Shared with the callback because an answer may come after the wait has given up and this
    // method has returned; a reference to a local would then dangle. The optional tells "no answer
    // yet" from an answer that is null. On a timeout the test fails and the caller gets null. The
    // main loop turns during the wait, so page messages can land in messages_ during any call.
    auto answer = std::make_shared<std::optional<json>>();
    view_->evaluateForJSON(script, [answer](json value) { *answer = std::move(value); });
    EXPECT_TRUE(test::runMainLoopUntil([&] { return answer->has_value(); }, 30s)) << script;
    return answer->value_or(json());
  }

  // Runs statements; a thrown error fails the test with the script.
  void run(const std::string& statements) {
    // The function wrapper keeps const names local, so the same helpers can be declared again in
    // the next script. A thrown error never reaches the return, so the answer is null instead of
    // "ok". Statements must not return on their own, or the "ok" is skipped.
    EXPECT_EQ(js("(() => { " + statements + "; return 'ok'; })()"), "ok") << statements;
  }

  // By the time this returns, ui.update has run to its end, so what it changes directly can be
  // checked without another wait.
  void push(const json& state) { run("ui.update(" + state.dump() + ")"); }

  // A missing element makes the script fail and js() return null, which becomes a text that names
  // the id in the failure message. Hidden elements have textContent as well, so visibility needs a
  // separate shown().
  std::string textOf(const std::string& id) {
    const json v = js("document.getElementById('" + id + "').textContent");
    return v.is_string() ? v.get<std::string>() : "(no element " + id + ")";
  }

  // Shown: laid out, with no hidden ancestor.
  bool shown(const std::string& id) { return js("document.getElementById('" + id + "').getClientRects().length > 0") == true; }

  // A missing element is a script error and reads as false here, as it does in shown(), so a false
  // answer alone does not prove that the id exists.
  bool isChecked(const std::string& id) { return js("document.getElementById('" + id + "').checked") == true; }

  void unfoldMusic() {
    // Clicks only while the section is folded, so this can be called after any push, including one
    // that has already unfolded it or a page left open by the previous case.
    if (shown("fold")) run("document.getElementById('fold').click()");
    ASSERT_TRUE(shown("musicBody"));
  }

  // The element as the window shows it once the window is still (two screenshots alike), cut out
  // of a screenshot of the window; kept in TAVI_SCREENSHOT_DIR when that is set.
  std::filesystem::path shotOf(const std::string& id, const test::TempDir& dir, const std::string& name) {
    // The crop below is taken from what the window shows, so the element has to be scrolled into
    // view before its rectangle is measured.
    run("document.getElementById('" + id + "').scrollIntoView()");
    // The part of it inside the window, in whole pixels.
    const json box = js("(() => { const r = document.getElementById('" + id + "').getBoundingClientRect();"
                        "const top = Math.max(0, Math.round(r.top)), bottom = Math.min(innerHeight, Math.round(r.bottom));"
                        "return [Math.round(r.left), top, Math.round(r.width), bottom - top]; })()");
    const char* kept = std::getenv("TAVI_SCREENSHOT_DIR");
    const auto file = (kept ? std::filesystem::path(kept) : dir.path()) / (name + ".png");
    // The path is returned even though nothing was written, so a caller has to be ready for a file
    // that is not there. The decoding loops simply try again.
    if (!box.is_array() || box.size() != 4) return file;
    // The box is left, top, width, height. An element from 40 to 900 in a view 700 high is cut to
    // top 40 and height 660; with left 16 and width 428 the crop is "428x660+16+40". CSS pixels
    // are used as window pixels, which holds at scale factor 1 with the view filling the window.
    const std::string size = std::to_string(box[2].get<int>()) + "x" + std::to_string(box[3].get<int>());
    const std::string crop = size + "+" + std::to_string(box[0].get<int>()) + "+" + std::to_string(box[1].get<int>());
    const std::string xid = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(window_.get())));
    // Raw RGB has no header and no metadata, so two equal files mean equal pixels. "+repage" drops
    // the offset that the crop would otherwise leave behind.
    const auto grab = [&](const std::filesystem::path& into) {
      return test::runTool({"import", "-window", xid, "-crop", crop, "+repage", "-depth", "8", "rgb:" + into.string()});
    };
    const auto before = dir / "before.rgb", after = dir / "after.rgb";
    // Scrolling and pushes may still be painting. The loop between the two grabs gives the page
    // 100 ms to draw, and a difference means another round. If the window is not still after 10
    // seconds, the last grab is used anyway, as the result is not checked.
    test::runMainLoopUntil(
        [&] {
          grab(before);
          settle(100ms);
          return grab(after) && test::readFile(before) == test::readFile(after);
        },
        10s);
    // Raw pixels carry neither size nor depth, so both are given here and must match the crop and
    // the "-depth 8" of the grab.
    test::runTool({"convert", "-size", size, "-depth", "8", "rgb:" + after.string(), file.string()});
    return file;
  }

  // The condition is never met, so the main loop runs for the full time. Tests use this to show
  // that nothing more arrives, which waiting for a message cannot show.
  static void settle(std::chrono::milliseconds time) {
    test::runMainLoopUntil([] { return false; }, time);
  }

  // View and window are both empty until open() and again after close(). The view's message
  // callback writes into the two lists below through this fixture.
  std::unique_ptr<TaviWebView> view_;
  GObjectPtr<GtkWidget> window_;
  std::vector<json> messages_;  // everything but "size"
  // The "v" of each report in order of arrival, so back() is the latest height; it may only be
  // called once the list is not empty.
  std::vector<json> sizes_;
};

// A press as the teacher can make it: the control must be shown and enabled.
const char* const kPressable =
    "const pressable = e => { if (!e || e.disabled || !e.getClientRects().length) "
    "throw new Error('cannot press ' + (e && (e.id || e.value))); return e; };"
    "const press = id => pressable(document.getElementById(id)).click();"
    "const pick = (name, value) => pressable(document.querySelector("
    "'input[name=\"' + name + '\"][value=\"' + value + '\"]')).click();"
    "const type = (id, value, event) => { const e = pressable(document.getElementById(id)); e.focus();"
    "e.value = value; e.dispatchEvent(new Event(event || 'input', {bubbles: true})); };";

TEST_F(ControlPageTest, SaysReadyOnceWithItsMusicSectionAndReportsItsHeight) {
  open(Edition::kr);
  // open() returned at the first "ready"; the extra half second gives a second one time to show up
  // in the exact comparison.
  settle(500ms);
  EXPECT_EQ(messages_, (std::vector<json>{{{"a", "ready"}}}));
  EXPECT_TRUE(shown("music"));
  EXPECT_EQ(js("typeof ui.update"), "function");

  // sizes_.back() in the waits below needs at least one report, hence this wait first.
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !sizes_.empty(); }, 10s));
  const json height = js("Math.ceil(document.documentElement.getBoundingClientRect().height)");
  // Compared with the height rounded up, so a page 612.3 high must report 613. Earlier reports may
  // come from a layout that was not final, so the wait is for the last one to match.
  ASSERT_TRUE(test::runMainLoopUntil([&] { return sizes_.back() == height; }, 10s)) << sizes_.back();
  EXPECT_GT(height.get<int>(), 100);

  // Unfolding the music section makes the page taller, and the window hears of it.
  push(idleState());
  unfoldMusic();
  EXPECT_TRUE(test::runMainLoopUntil([&] { return sizes_.back().get<int>() > height.get<int>(); }, 10s));
}

TEST_F(ControlPageTest, ItsPolicyRefusesOutsideAddressesAndInjectedScripts) {
  open(Edition::kr);
  test::OutsideServer outside;
  // The probe gets js() as its way into the page, so its scripts run in this page and under this
  // page's policy.
  const auto [refused, probe] = test::probePolicy([&](const std::string& s) { return js(s); }, outside.origin());
  EXPECT_TRUE(refused) << probe.dump();
  // The default is true, so a probe that reports nothing about the inline script fails the test
  // too.
  EXPECT_EQ(probe.value("inlineRan", true), false);
  // The page's own report is backed by the other side: the server must not have been asked even
  // once.
  EXPECT_EQ(outside.requests, 0);
}

TEST_F(ControlPageTest, WithoutTheMusicScriptThePageStillSaysReadyAndLeavesMusicOut) {
  open(Edition::kr, false);
  EXPECT_EQ(messages_, (std::vector<json>{{{"a", "ready"}}}));
  EXPECT_FALSE(shown("music"));
  // This state carries music, source and link error, for which the page has no section now. A
  // throw inside ui.update would fail in run(), and the 12 below shows that the update got as far
  // as the timer.
  push(practiceState());
  EXPECT_EQ(textOf("nowBig"), "12");
}

TEST_F(ControlPageTest, TextsFollowTheEdition) {
  struct Case {
    Edition edition;
    const char* lang;
    const char* title;
    const char* start;
    const char* quit;
    const char* feedback;
    const char* fold;
    const char* idle;
    const char* automatic;
  };
  const Case cases[] = {
      {Edition::kr, "ko", "타비 타이머", "35분 실습 시작", "타이머 앱 끄기", "개선 의견 보내기", "음악 설정 펼치기",
       "실습 없음", "자동 (외부 화면 먼저)"},
      {Edition::global, "en", kAppName, "Start 35 min", "Quit Classroom Clock", "Send feedback",
       "Show music settings", "No timer", "Automatic (external display first)"},
  };
  for (const Case& c : cases) {
    // Names the language in a failure, since both editions go through the same lines. Each case
    // opens a page of its own.
    SCOPED_TRACE(c.lang);
    open(c.edition);
    push(idleState());
    EXPECT_EQ(js("document.documentElement.lang"), c.lang);
    EXPECT_EQ(js("document.title"), c.title);
    EXPECT_EQ(textOf("appName"), c.title);
    EXPECT_EQ(textOf("startText"), c.start);
    EXPECT_EQ(textOf("quit"), c.quit);
    EXPECT_EQ(textOf("feedback"), c.feedback);
    EXPECT_EQ(js("document.querySelector('#fold span').textContent"), c.fold);
    EXPECT_EQ(textOf("nowState"), c.idle);
    // Option 0 is the automatic choice; the screens in the state come after it.
    EXPECT_EQ(js("document.getElementById('screen').options[0].text"), c.automatic);
    EXPECT_EQ(js("document.querySelector('label[for=musicOn]').textContent"),
              c.edition == Edition::kr ? "실습 중 음악" : "Play music");
    EXPECT_EQ(js("document.querySelector('#chime-twoTone + span').textContent"),
              c.edition == Edition::kr ? "③ 두 음 차임" : "③ Two-tone chime");

    // With the longest texts shown, everything fits the 460-pixel window and stays in its card.
    push(with(practiceState(), {{"timer", {{"phase", "run"}}},
                                {"keysFailed", {"Ctrl+Alt+Shift+1", "Ctrl+Alt+Shift+5", "Ctrl+Alt+Shift+0"}}}));
    unfoldMusic();
    // scrollWidth grows beyond the window width as soon as anything sticks out to the right, so
    // equality with 460 means no sideways scrolling.
    EXPECT_EQ(js("document.documentElement.scrollWidth"), 460);
    // Collects each element that reaches past the left or right edge of its nearest card. Hidden
    // ones have width 0 and are skipped. The list holds ids, classes or texts, not a count, so a
    // failure says which element is too wide.
    EXPECT_EQ(js(R"(Array.from(document.querySelectorAll('.card *, .now *')).filter(e => {
                      const box = e.closest('.card, .now').getBoundingClientRect(), r = e.getBoundingClientRect();
                      return r.width && (r.left < box.left || r.right > box.right);
                    }).map(e => e.id || e.className || e.textContent))"),
              json::array());
  }
}

TEST_F(ControlPageTest, RendersTheTimerInEveryPhase) {
  open(Edition::kr);
  struct Case {
    json timer;
    const char* big;
    const char* state;
    const char* end;
    bool adjust;
    bool finish;
    const char* finishText;
  };
  const Case cases[] = {
      {{{"phase", "run"}, {"remain", 12}, {"end", "14:30"}, {"label", kLabel}}, "12", "분 남음", "14:30까지", true,
       true, "끝내기"},
      {{{"phase", "run"}, {"remain", 3}, {"end", "14:30"}}, "3", "분 남음", "14:30까지", true, true, "끝내기"},
      {{{"phase", "end"}, {"remain", 0}, {"end", "14:30"}, {"label", kLabel}}, "끝", "종료 시각", "14:30", false, true,
       "캡슐 닫기"},
      {{{"phase", "hidden"}, {"remain", 0}}, "", "실습 없음", "아래에서 시작하거나 단축키를 눌러요", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer.dump());
    json state = practiceState();
    // Assigned, not merged: the second case has no label, and with a merge the label of
    // practiceState() would still be there and nowLabel would be shown.
    state["timer"] = c.timer;
    push(state);
    EXPECT_EQ(textOf("nowBig"), c.big);
    EXPECT_EQ(textOf("nowState"), c.state);
    EXPECT_EQ(textOf("nowEnd"), c.end);
    EXPECT_EQ(shown("plus1"), c.adjust);
    EXPECT_EQ(shown("minus1"), c.adjust);
    EXPECT_EQ(shown("finish"), c.finish);
    // The hidden phase has no button, so its empty finishText is not compared.
    if (c.finish) {
      EXPECT_EQ(textOf("finish"), c.finishText);
    }
    // The label is expected when the case has one and a practice is running or has just ended, the
    // same phases in which the finish button shows.
    const bool labelled = c.timer.contains("label") && c.finish;
    EXPECT_EQ(shown("nowLabel"), labelled);
    if (labelled) {
      EXPECT_EQ(textOf("nowLabel"), kLabel);
    }
  }
  // The label came as text: no element was made from it.
  EXPECT_EQ(js("document.querySelectorAll('#now b, #musicSong i').length"), 0);
  // The capsule may be brought back only while it is minimized.
  push(practiceState());
  EXPECT_TRUE(shown("showCap"));
  push(with(practiceState(), {{"capHidden", false}}));
  EXPECT_FALSE(shown("showCap"));
}

TEST_F(ControlPageTest, RendersSettingsMusicAndFailedShortcuts) {
  open(Edition::kr);
  push(practiceState());
  unfoldMusic();

  // Form fields give their value as a string, so the expected value is "35" and not the number 35.
  EXPECT_EQ(js("document.getElementById('minutes').value"), "35");
  EXPECT_TRUE(js("document.getElementById('testCard').classList.contains('fresh')") == true);
  EXPECT_EQ(textOf("musicStatus"), "나오는 중이에요");
  EXPECT_EQ(textOf("musicSongText"), "Lofi <i>Study</i> Mix");
  EXPECT_EQ(textOf("urlError"), "유튜브 주소가 아니에요");
  EXPECT_TRUE(shown("urlError"));
  EXPECT_EQ(js("document.getElementById('url').getAttribute('aria-invalid')"), "true");
  EXPECT_EQ(textOf("loginText"), "유튜브: 로그인됨");
  EXPECT_TRUE(isChecked("musicOn"));
  EXPECT_EQ(js("document.getElementById('volume').value"), "45");
  EXPECT_TRUE(isChecked("place-minimized"));
  EXPECT_TRUE(isChecked("src-youtube"));
  EXPECT_TRUE(isChecked("scale-125"));
  EXPECT_TRUE(isChecked("lang-en"));
  EXPECT_TRUE(isChecked("chime-twoTone"));
  EXPECT_EQ(js("Array.from(document.getElementById('screen').options, o => o.text)"),
            (json{"자동 (외부 화면 먼저)", "Dell U2720Q", "Built-in display"}));
  // Screens count from 1 because 0 is automatic. With two screens, 2 selects the second, "Built-in
  // display".
  EXPECT_EQ(js("document.getElementById('screen').value"), "2");

  // The one failed shortcut is marked, in the list and in words; the seven others are not.
  EXPECT_EQ(js("Array.from(document.querySelectorAll('#keys li.failed'), li => li.dataset.key)"),
            (json{"Ctrl+Alt+5"}));
  // The marked shortcut stays in the list, so the count is still eight.
  EXPECT_EQ(js("document.querySelectorAll('#keys li').length"), 8);
  EXPECT_TRUE(shown("keysFailed"));
  EXPECT_NE(textOf("keysFailed").find("Ctrl+Alt+5"), std::string::npos);
  EXPECT_EQ(js("getComputedStyle(document.querySelector('#keys li.failed kbd')).textDecorationLine"), "line-through");

  // The folder source shows the folder's facts in place of the link.
  push(with(idleState(), {{"src", {{"source", "files"}, {"count", 24}, {"skipped", 2}, {"folder", "수업 음악"}}}}));
  EXPECT_FALSE(shown("ytPane"));
  EXPECT_TRUE(shown("filesPane"));
  EXPECT_EQ(textOf("folderName"), "“수업 음악”");
  EXPECT_EQ(textOf("folderFacts"), "24곡 · 재생 못 하는 파일 2개 건너뜀");
  EXPECT_FALSE(shown("keysFailed"));
  EXPECT_FALSE(shown("urlError"));

  // Settings the state does not hold a valid value for show no choice rather than a wrong one.
  push(with(idleState(), {{"opt", {{"scale", 1.1}, {"screen", 5}}}, {"chime", "Glass"}}));
  // Neither value is among the choices: no scale is 1.1, and chime names are case-sensitive,
  // "glass" being the one the page sends.
  EXPECT_EQ(js("document.querySelectorAll('input[name=scale]:checked, input[name=chime]:checked').length"), 0);
  // Screen 5 does not exist with two screens in the state, so the list falls back to automatic
  // instead of standing empty.
  EXPECT_EQ(js("document.getElementById('screen').value"), "0");
}

TEST_F(ControlPageTest, KeysShowTheDesktopsNamesAndWhatAWaylandSessionDoesToThem) {
  open(Edition::kr);
  // The names come as three plain keys, the same three with Shift, then two others. The page pairs
  // the first six, so the expected order by index is 0, 3, 1, 4, 2, 5, 6, 7.
  const json names = {"Ctrl+Alt+1", "Meta+5", "Ctrl+Alt+0", "Ctrl+Alt+Shift+1",
                      "Ctrl+Alt+Shift+5", "Ctrl+Alt+Shift+0", "Ctrl+Alt+X", "Meta+W"};
  push(with(idleState(), {{"keys", {{"names", names}, {"deaf", true}, {"offer", true}, {"setUp", false}}}}));
  // Listed in two columns, adding and taking away, each under the name the desktop gave it.
  EXPECT_EQ(js("Array.from(document.querySelectorAll('#keys kbd'), k => k.textContent)"),
            (json{"Ctrl+Alt+1", "Ctrl+Alt+Shift+1", "Meta+5", "Ctrl+Alt+Shift+5", "Ctrl+Alt+0", "Ctrl+Alt+Shift+0",
                  "Ctrl+Alt+X", "Meta+W"}));
  EXPECT_TRUE(shown("keysDeaf"));
  EXPECT_NE(textOf("keysDeaf").find("Wayland"), std::string::npos);
  EXPECT_FALSE(shown("keysHint"));
  EXPECT_TRUE(shown("keysOffer"));
  EXPECT_FALSE(shown("keysAreSetUp"));

  // The same names with the flags turned round, on the same page: what the previous push showed
  // must be taken back.
  push(with(idleState(), {{"keys", {{"names", names}, {"deaf", false}, {"offer", false}, {"setUp", true}}}}));
  EXPECT_FALSE(shown("keysDeaf"));
  EXPECT_FALSE(shown("keysOffer"));
  EXPECT_TRUE(shown("keysAreSetUp"));
  EXPECT_TRUE(shown("keysHint"));

  // A state without names (or with nonsense) keeps the application's own.
  push(with(idleState(), {{"keys", {{"names", {1, nullptr}}}}}));
  EXPECT_EQ(js("document.querySelector('#keys kbd').textContent"), "Ctrl+Alt+1");
  EXPECT_FALSE(shown("keysDeaf"));
  EXPECT_FALSE(shown("keysAreSetUp"));
}

TEST_F(ControlPageTest, UnfoldOpensTheMusicSectionOncePerWarning) {
  open(Edition::kr);
  push(idleState());
  EXPECT_TRUE(shown("fold"));
  EXPECT_FALSE(shown("musicBody"));

  // The merge keeps the other music fields, such as the title, and replaces kind and status.
  const json warn = with(idleState(), {{"unfold", true}, {"music", {{"kind", "warn"}, {"status", "음악이 끊겼어요"}}}});
  push(warn);
  EXPECT_TRUE(shown("musicBody"));
  EXPECT_FALSE(shown("fold"));
  EXPECT_EQ(js("document.getElementById('musicStatusBox').dataset.kind"), "warn");

  // Folded by the teacher, it stays folded while the same warning lasts, and opens for the next.
  run("document.getElementById('foldUp').click()");
  // The very same state again, still with unfold set. The page has to remember that it has already
  // opened for this warning, or the teacher could not keep the section folded.
  push(warn);
  EXPECT_FALSE(shown("musicBody"));
  // The alert at the top of the page leads to it.
  EXPECT_TRUE(shown("musicAlert"));
  run("document.getElementById('musicAlert').click()");
  EXPECT_TRUE(shown("musicBody"));
  // The alert also moves the focus into the opened section, so keyboard users are not left at the
  // top of the page.
  EXPECT_EQ(js("document.activeElement.id"), "foldUp");
  run("document.getElementById('foldUp').click()");
  // A state without unfold ends the warning. After that the same warning counts as new and opens
  // the section again.
  push(idleState());
  EXPECT_FALSE(shown("musicAlert"));
  push(warn);
  EXPECT_TRUE(shown("musicBody"));
}

TEST_F(ControlPageTest, AnAcceptedLinkClearsTheFieldOnce) {
  open(Edition::kr);
  push(idleState());
  unfoldMusic();
  // The kPressable helpers live only inside the function that run() wraps around a script, so each
  // script that uses them has to bring them along.
  run(std::string(kPressable) + "type('url', 'https://youtu.be/first')");
  push(idleState());
  EXPECT_EQ(js("document.getElementById('url').value"), "https://youtu.be/first");
  // clearURL works for the one push that carries it: the push before it left the typed link alone,
  // and the plain push further down must not clear the second link.
  push(with(idleState(), {{"clearURL", true}}));
  EXPECT_EQ(js("document.getElementById('url').value"), "");
  EXPECT_NE(textOf("urlSaved"), "");
  run(std::string(kPressable) + "type('url', 'https://youtu.be/second')");
  push(idleState());
  EXPECT_EQ(js("document.getElementById('url').value"), "https://youtu.be/second");
}

TEST_F(ControlPageTest, EveryControlSendsItsMessage) {
  open(Edition::kr);
  // A patch to be merged into a state, for the cases that need the folder pane in view; the
  // buttons of a hidden pane cannot be pressed.
  const json files = {{"src", {{"source", "files"}, {"count", 3}, {"skipped", 0}, {"folder", "Music"}}}};
  struct Case {
    const char* name;
    json state;
    std::string script;
    json message;
  };
  // The page prepares some values itself: 500 minutes becomes 180 and the label loses its outer
  // spaces. The link is sent exactly as typed, spaces included. One page serves the cases in
  // order, so typed text may carry over; the quick pick empties the label for itself and the case
  // after it, which expects the state's 35 minutes again, not the 10 just picked.
  const std::vector<Case> cases = {
      {"start", idleState(), "type('minutes', '45'); type('label', '모둠 토론'); press('start')",
       {{"a", "start"}, {"v", {{"min", 45}, {"label", "모둠 토론"}}}}},
      {"start clamps and trims", idleState(), "type('minutes', '500'); type('label', '  발표  '); press('start')",
       {{"a", "start"}, {"v", {{"min", 180}, {"label", "발표"}}}}},
      {"start from a quick pick", idleState(),
       "type('label', ''); document.querySelector('.chip[data-min=\"10\"]').click(); press('start')",
       {{"a", "start"}, {"v", {{"min", 10}, {"label", ""}}}}},
      {"start with the state's minutes", idleState(), "press('start')",
       {{"a", "start"}, {"v", {{"min", 35}, {"label", ""}}}}},
      {"test", idleState(), "press('test')", {{"a", "test"}}},
      {"plus1", practiceState(), "press('plus1')", {{"a", "plus1"}}},
      {"minus1", practiceState(), "press('minus1')", {{"a", "minus1"}}},
      {"finish", practiceState(), "press('finish')", {{"a", "finish"}}},
      {"showCap", practiceState(), "press('showCap')", {{"a", "showCap"}}},
      {"music off", idleState(), "press('musicOn')", {{"a", "musicOn"}, {"v", 0}}},
      {"music on", with(idleState(), {{"opt", {{"musicOn", false}}}}), "press('musicOn')", {{"a", "musicOn"}, {"v", 1}}},
      {"volume", idleState(), "type('volume', '35')", {{"a", "volume"}, {"v", 35}}},
      {"saveVol", practiceState(), "press('saveVol')", {{"a", "saveVol"}}},
      {"placement", idleState(), "pick('placement', 'corner')", {{"a", "placement"}, {"v", "corner"}}},
      {"scale", idleState(), "pick('scale', '1.5')", {{"a", "scale"}, {"v", 1.5}}},
      {"screen", with(idleState(), {{"opt", {{"screen", 0}}}}), "type('screen', '2', 'change')",
       {{"a", "screen"}, {"v", 2}}},
      {"automatic screen", idleState(), "type('screen', '0', 'change')", {{"a", "screen"}, {"v", 0}}},
      {"resetPos", idleState(), "press('resetPos')", {{"a", "resetPos"}}},
      {"keysSetUp", with(idleState(), {{"keys", {{"deaf", true}, {"offer", true}}}}), "press('keysSetUp')",
       {{"a", "keysSetUp"}}},
      {"keysRemove", with(idleState(), {{"keys", {{"setUp", true}}}}), "press('keysRemove')", {{"a", "keysRemove"}}},
      {"lang", idleState(), "pick('lang', 'ko')", {{"a", "lang"}, {"v", "ko"}}},
      {"url by Save", idleState(), "type('url', ' https://youtu.be/abc '); press('save')",
       {{"a", "url"}, {"v", " https://youtu.be/abc "}}},
      {"url by Enter", idleState(),
       "type('url', 'https://youtu.be/xyz'); document.getElementById('url').dispatchEvent("
       "new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}))",
       {{"a", "url"}, {"v", "https://youtu.be/xyz"}}},
      {"musicSource", idleState(), "pick('source', 'files')", {{"a", "musicSource"}, {"v", "files"}}},
      {"musicSource back", with(idleState(), files), "pick('source', 'youtube')",
       {{"a", "musicSource"}, {"v", "youtube"}}},
      {"chooseFolder", with(idleState(), files), "press('chooseFolder')", {{"a", "chooseFolder"}}},
      {"chime", idleState(), "pick('chime', 'glass')", {{"a", "chime"}, {"v", "glass"}}},
      {"hear", idleState(), "press('hear')", {{"a", "hear"}}},
      {"login", idleState(), "press('login')", {{"a", "login"}}},
      {"feedback", idleState(), "press('feedback')", {{"a", "feedback"}}},
      {"menu", idleState(), "press('menu')", {{"a", "menu"}}},
      {"quit", idleState(), "press('quit')", {{"a", "quit"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    push(c.state);
    unfoldMusic();
    // Cleared after the push and the unfolding, so that only what the script itself causes is
    // compared.
    messages_.clear();
    run(std::string(kPressable) + c.script);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !messages_.empty(); }, 10s)) << "nothing sent";
    // One more moment for a second message: the comparison below wants exactly one, so a control
    // that fires twice fails.
    settle(200ms);
    EXPECT_EQ(messages_, (std::vector<json>{c.message}));
  }
}

TEST_F(ControlPageTest, SourceAndFolderStayWhileAPracticeRuns) {
  open(Edition::kr);
  push(with(practiceState(), {{"src", {{"source", "files"}, {"count", 3}, {"skipped", 0}, {"folder", "Music"}}}}));
  unfoldMusic();
  EXPECT_TRUE(shown("sourceLocked"));
  EXPECT_EQ(js("Array.from(document.querySelectorAll('input[name=source]'), i => i.disabled)"), (json{true, true}));
  EXPECT_EQ(js("document.getElementById('chooseFolder').disabled"), true);
  messages_.clear();
  // Plain clicks, not the press helper, which would throw on a disabled control. The point here is
  // that the click happens and has no effect.
  run("document.getElementById('src-youtube').click(); document.getElementById('chooseFolder').click()");
  settle(300ms);
  // The streamed text is evaluated only when the check fails, and then the list has a front
  // element.
  EXPECT_TRUE(messages_.empty()) << messages_.front().dump();
}

TEST_F(ControlPageTest, PushesLeaveWhatTheTeacherIsDoingAlone) {
  open(Edition::kr);
  push(idleState());
  unfoldMusic();
  // The minutes field is typed into last, so it holds the focus, and the focus must still be there
  // after the push.
  run(std::string(kPressable) + "type('label', '토론'); type('minutes', '7')");
  // A slider held by the pointer is not moved under it.
  run("document.getElementById('volume').dispatchEvent(new PointerEvent('pointerdown', {bubbles: true}))");
  // The push disagrees with both controls in use: 20 against the typed 7, and volume 80 against
  // the 45 from the first state. Both must keep what the teacher has.
  push(with(idleState(), {{"minutes", 20}, {"opt", {{"volume", 80}}}}));
  EXPECT_EQ(js("document.getElementById('minutes').value"), "7");
  EXPECT_EQ(js("document.getElementById('label').value"), "토론");
  EXPECT_EQ(js("document.activeElement.id"), "minutes");
  EXPECT_EQ(js("document.getElementById('volume').value"), "45");

  // Let go, the slider follows the application again.
  run("window.dispatchEvent(new PointerEvent('pointerup'))");
  // The page may release the slider a little after the pointer goes up, so the state is pushed
  // again on each turn until the slider takes it.
  EXPECT_TRUE(test::runMainLoopUntil(
      [&] {
        push(with(idleState(), {{"opt", {{"volume", 80}}}}));
        return js("document.getElementById('volume').value") == "80";
      },
      10s));
}

TEST_F(ControlPageTest, EveryControlHasANameAScreenReaderReads) {
  for (Edition edition : {Edition::kr, Edition::global}) {
    open(edition);
    push(practiceState());
    unfoldMusic();
    // Gathers a name from aria-label, aria-labelledby, the labels and, for buttons, their own
    // text. A control that Tab cannot reach is listed as well. Hidden controls are included, and
    // the expected result is an empty list.
    const json nameless = js(R"(Array.from(document.querySelectorAll('button, input, select')).filter(e => {
        const by = (e.getAttribute('aria-labelledby') || '').split(' ').filter(Boolean)
                     .map(id => (document.getElementById(id) || {}).textContent || '').join('');
        const labels = Array.from(e.labels || [], l => l.textContent).join('');
        const name = (e.getAttribute('aria-label') || '') + by + labels +
                     (e.tagName === 'BUTTON' ? e.textContent : '');
        return !name.trim() || e.tabIndex < 0;
      }).map(e => e.id || e.name || e.outerHTML))");
    EXPECT_EQ(nameless, json::array());
  }
}

// Real keys from the X server: Enter in the link field saves it, and Tab shows where the focus is.
TEST_F(ControlPageTest, TheKeyboardSavesTheLinkAndShowsTheFocus) {
  open(Edition::global);
  push(idleState());
  unfoldMusic();
  const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(window_.get()));
  // xdotool types into whatever window has the focus, so three steps must come in this order: the
  // window becomes active, GTK gives the focus to the web view, and the page focuses the field.
  ASSERT_TRUE(test::activate(xid));
  gtk_widget_grab_focus(view_->widget());
  // Setting the value by script fires no input event, so the link has to be read from the field
  // when Enter arrives.
  run("const u = document.getElementById('url'); u.focus(); u.value = 'https://youtu.be/keys'");
  messages_.clear();
  ASSERT_TRUE(test::runTool({"xdotool", "key", "Return"}).has_value());
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !messages_.empty(); }, 10s)) << "Enter sent nothing";
  EXPECT_EQ(messages_.front(), (json{{"a", "url"}, {"v", "https://youtu.be/keys"}}));

  ASSERT_TRUE(test::runTool({"xdotool", "key", "Tab"}).has_value());
  // The key travels through the X server and arrives some time after xdotool has finished, so the
  // focus is asked for until it has moved.
  EXPECT_TRUE(test::runMainLoopUntil([&] { return js("document.activeElement.id") == "save"; }, 10s));
  EXPECT_EQ(js("getComputedStyle(document.activeElement).outlineStyle"), "solid");
  // Still the one message from Enter: moving the focus to the button must not save a second time.
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(ControlPageTest, TheSlideLinkSectionShowsTheLinksAndAsksForThemByName) {
  open(Edition::kr);
  // The label is 토론 in percent-encoded UTF-8, three bytes for each syllable. The page has to show
  // the link in this form, not decoded.
  const std::string made = "daveviduz://start?min=25&label=%ED%86%A0%EB%A1%A0";
  json state = idleState();
  state["links"] = {{"ready",
                     {{{"id", "start5"}, {"caption", "5분 실습 시작"}, {"url", "daveviduz://start?min=5"}},
                      {{"id", "finish"}, {"caption", "<b>끝</b>"}, {"url", "daveviduz://finish"}}}},
                    {"made", {{"id", "made"}, {"caption", "토론 (25분)"}, {"url", made}}},
                    {"notice", {{"text", "링크를 복사했어요"}, {"kind", "ok"}}}};
  push(state);
  EXPECT_EQ(textOf("linksTitle"), "슬라이드에 넣을 링크");
  EXPECT_EQ(textOf("linkMadeUrl"), made);
  EXPECT_FALSE(shown("linkReason"));
  EXPECT_EQ(js("Array.from(document.querySelectorAll('#linkReady .linkCaption'), e => e.textContent)"),
            (json{"5분 실습 시작", "<b>끝</b>"}));
  EXPECT_EQ(js("Array.from(document.querySelectorAll('#linkReady .linkUrl'), e => e.textContent)"),
            (json{"daveviduz://start?min=5", "daveviduz://finish"}));
  EXPECT_EQ(textOf("linkNotice"), "링크를 복사했어요");

  // The ready links fold away under their summary.
  EXPECT_EQ(js("document.getElementById('linkReadyBox').open"), false);
  // The ready buttons have no rectangles while the box is closed, and pressable would throw on
  // them, so it has to be opened before the clicks below.
  run("document.querySelector('#linkReadyBox summary').click()");
  EXPECT_EQ(js("document.getElementById('linkReadyBox').open"), true);
  messages_.clear();
  run(std::string(kPressable) +
      "pressable(document.querySelector('#linkReady [data-link=finish] button[data-act=linkButton]')).click();"
      "pressable(document.querySelector('#linkMade button[data-act=linkTry]')).click();"
      "pressable(document.querySelector('#linkReady [data-link=start5] button[data-act=linkCopy]')).click();"
      "press('deckSave')");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return messages_.size() >= 4; }, 10s));
  // The messages carry the id of a link, not its address, and must arrive in the order of the
  // clicks. "made" is the id of the link from the form.
  EXPECT_EQ(messages_, (std::vector<json>{{{"a", "linkButton"}, {"v", "finish"}},
                                          {{"a", "linkTry"}, {"v", "made"}},
                                          {{"a", "linkCopy"}, {"v", "start5"}},
                                          {{"a", "deckSave"}}}));

  // The form goes to the application as the teacher types, once typing pauses.
  messages_.clear();
  // Two fields change in one go and a single message must follow, with both values in it. Unlike
  // the practice form, this one sends the label with its spaces, so nothing is trimmed here.
  run(std::string(kPressable) + "type('linkMin', '45'); type('linkLabel', ' 모둠 [A] 🙂 ')");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !messages_.empty(); }, 10s));
  settle(400ms);
  EXPECT_EQ(messages_, (std::vector<json>{{{"a", "linkMake"}, {"v", {{"min", 45}, {"label", " 모둠 [A] 🙂 "}}}}}));
  messages_.clear();
  run(std::string(kPressable) + "type('linkMin', '')");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !messages_.empty(); }, 10s));
  // An empty minutes field is sent as null, not as 0, and the label goes along although it was not
  // touched.
  EXPECT_EQ(messages_.front(), (json{{"a", "linkMake"}, {"v", {{"min", nullptr}, {"label", " 모둠 [A] 🙂 "}}}}));

  // A pasted link goes to the application to check; the page shows what it answers.
  messages_.clear();
  run(std::string(kPressable) + "type('linkCheck', 'daveviduz://start?min=181')");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !messages_.empty(); }, 10s));
  EXPECT_EQ(messages_.front(), (json{{"a", "linkCheck"}, {"v", "daveviduz://start?min=181"}}));
  // Nothing is shown yet: the page does not judge the link itself, and its text comes with the
  // next state.
  EXPECT_EQ(textOf("linkCheckText"), "");
  state["links"]["check"] = {{"text", "타이머가 이 링크를 무시해요: 시간은 1분에서 180분 사이여야 해요 (지금 181분)"},
                             {"kind", "error"}};
  push(state);
  EXPECT_EQ(textOf("linkCheckText"), "타이머가 이 링크를 무시해요: 시간은 1분에서 180분 사이여야 해요 (지금 181분)");
  EXPECT_EQ(js("document.getElementById('linkCheckText').classList.contains('error')"), true);
  state["links"]["check"] = {{"text", "10분 실습을 시작해요"}, {"kind", "ok"}};
  push(state);
  EXPECT_EQ(textOf("linkCheckText"), "10분 실습을 시작해요");
  // The error class of the previous answer must go when a good one takes its place.
  EXPECT_EQ(js("document.getElementById('linkCheckText').classList.contains('error')"), false);
  state["links"].erase("check");

  // A link that cannot be made shows why, and nothing can be done with it.
  state["links"]["made"] = {{"reason", "이름은 20자까지 쓸 수 있어요 (지금 21자)"}};
  push(state);
  EXPECT_TRUE(shown("linkReason"));
  EXPECT_EQ(textOf("linkReason"), "이름은 20자까지 쓸 수 있어요 (지금 21자)");
  EXPECT_EQ(textOf("linkMadeUrl"), "");
  EXPECT_EQ(js("Array.from(document.querySelectorAll('#linkMade button'), b => b.disabled)"), (json{true, true, true}));

  open(Edition::global);
  // The same state in a new page: captions and reasons come from the application as they are,
  // while the page's own texts follow the edition.
  push(state);
  EXPECT_EQ(textOf("linksTitle"), "Links for your slides");
  EXPECT_EQ(js("document.querySelector('#linkReady [data-link=start5] button[data-act=linkButton]').textContent"),
            "Copy as a slide button");
}

// Real keys from the X server reach the section's buttons.
TEST_F(ControlPageTest, TheKeyboardCopiesASlideLink) {
  open(Edition::global);
  json state = idleState();
  state["links"] = {{"ready", {{{"id", "plus1"}, {"caption", "+1 min"}, {"url", "daveviduz://adjust?min=1"}}}},
                    {"made", {{"id", "made"}, {"caption", "Start 10 min"}, {"url", "daveviduz://start?min=10"}}}};
  push(state);
  const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(window_.get()));
  ASSERT_TRUE(test::activate(xid));
  gtk_widget_grab_focus(view_->widget());
  // The box is opened first because an element in a closed box cannot take the focus. The focus
  // starts on the copy button, so one Tab leads to the next button of the same link, the one that
  // sends linkButton.
  run("document.getElementById('linkReadyBox').open = true;"
      "document.querySelector('#linkReady [data-link=plus1] button[data-act=linkCopy]').focus()");
  messages_.clear();
  ASSERT_TRUE(test::runTool({"xdotool", "key", "Tab"}).has_value());
  ASSERT_TRUE(test::runTool({"xdotool", "key", "Return"}).has_value());
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !messages_.empty(); }, 10s)) << "Enter sent nothing";
  EXPECT_EQ(messages_.front(), (json{{"a", "linkButton"}, {"v", "plus1"}}));
}

TEST_F(ControlPageTest, ThePhoneRemoteSectionShowsTheCodeTheLinkAndTheAddresses) {
  const std::string link = "http://192.168.0.23:47230/#u8Zq1sHk3XW9dJ0b2p_-Lmn4oQrSt5UvWxYz6aBcDeF";
  const json off = {{"on", false}, {"link", ""}, {"qr", ""}, {"addresses", json::array()},
                    {"loopbackOnly", false}, {"failed", false}};
  // The code is made from the same link that is shown, so the decoded picture can be compared with
  // it. of() is dereferenced unchecked and needs a text that fits into a QR code.
  const json on = {{"on", true},
                   {"link", link},
                   {"qr", QrCode::of(link)->dataURL()},
                   {"addresses", {"192.168.0.23", "fd12:3456:789a::1"}},
                   {"port", 47230},
                   {"loopbackOnly", false},
                   {"failed", false}};
  open(Edition::kr);
  push(with(idleState(), {{"remote", off}}));
  EXPECT_EQ(textOf("remoteTitle"), "휴대폰 리모컨");
  EXPECT_FALSE(isChecked("remoteOn"));
  EXPECT_EQ(textOf("remoteOnText"), "꺼짐");
  EXPECT_FALSE(shown("remoteBody"));
  EXPECT_FALSE(shown("remoteFailed"));

  messages_.clear();
  run(std::string(kPressable) + "press('remoteOn')");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !messages_.empty(); }, 10s));
  // This switch sends true or false, while musicOn sends 1 or 0.
  EXPECT_EQ(messages_.front(), (json{{"a", "remoteOn"}, {"v", true}}));

  push(with(idleState(), {{"remote", on}}));
  EXPECT_TRUE(isChecked("remoteOn"));
  EXPECT_EQ(textOf("remoteOnText"), "켜짐");
  EXPECT_TRUE(shown("remoteCode"));
  EXPECT_FALSE(shown("remoteLoopback"));
  EXPECT_EQ(textOf("remoteLink"), link);
  EXPECT_EQ(js("Array.from(document.querySelectorAll('#remoteAddresses li'), e => e.textContent)"),
            (json{"192.168.0.23", "fd12:3456:789a::1"}));
  EXPECT_EQ(textOf("remoteAddressCap"), "이 컴퓨터의 주소 (포트 47230)");
  EXPECT_NE(textOf("remoteHelp").find("47230"), std::string::npos);

  // What a phone's camera reads off the window is exactly the link.
  ASSERT_TRUE(test::runMainLoopUntil([&] { return js("document.getElementById('remoteQr').naturalWidth > 0") == true; }, 10s));
  const test::TempDir dir;
  // Declared outside the wait so that a failure can print what was read last.
  std::optional<std::string> decoded;
  EXPECT_TRUE(test::runMainLoopUntil(
      [&] {
        // Other kinds of code are switched off and QR alone is switched on, so stray patterns in
        // the window are not read as barcodes. With --raw the tool prints the bare content and a
        // line break, hence the "\n" in the comparison.
        decoded = test::runTool({"zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable",
                                 shotOf("remote", dir, "control-remote-kr").string()});
        return decoded == link + "\n";
      },
      30s))
      << (decoded ? *decoded : "nothing decoded");

  messages_.clear();
  run(std::string(kPressable) + "press('remoteCopy'); press('remoteNewCode')");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return messages_.size() >= 2; }, 10s));
  EXPECT_EQ(messages_, (std::vector<json>{{{"a", "remoteCopy"}}, {{"a", "remoteNewCode"}}}));

  // Only loopback: no code to send a phone to this computer itself, and the reason.
  json alone = on;
  alone["link"] = "http://127.0.0.1:47230/#u8Zq1sHk3XW9dJ0b2p_-Lmn4oQrSt5UvWxYz6aBcDeF";
  // The picture is valid here too, so the page hides it because of loopbackOnly and not for want
  // of a code.
  alone["qr"] = QrCode::of(alone["link"].get<std::string>())->dataURL();
  alone["addresses"] = json::array();
  alone["loopbackOnly"] = true;
  push(with(idleState(), {{"remote", alone}}));
  EXPECT_TRUE(isChecked("remoteOn"));
  EXPECT_TRUE(shown("remoteLoopback"));
  EXPECT_EQ(textOf("remoteLoopback"), "같은 네트워크에 연결되어 있지 않습니다. 이 컴퓨터를 휴대폰과 같은 와이파이에 연결하세요.");
  EXPECT_FALSE(shown("remoteCode"));
  EXPECT_FALSE(shown("remoteWhere"));
  EXPECT_EQ(textOf("remoteLinkCap"), "이 링크는 이 컴퓨터에서만 열려요");
  // Taken for the picture alone: with TAVI_SCREENSHOT_DIR set it is kept for a person to look at,
  // otherwise it goes into the temporary directory.
  shotOf("remote", dir, "control-remote-kr-loopback");

  messages_.clear();
  run(std::string(kPressable) + "press('remoteOn')");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !messages_.empty(); }, 10s));
  EXPECT_EQ(messages_.front(), (json{{"a", "remoteOn"}, {"v", false}}));

  push(with(idleState(), {{"remote", with(off, {{"failed", true}})}}));
  EXPECT_TRUE(shown("remoteFailed"));
  EXPECT_FALSE(shown("remoteBody"));

  // A picture that is not the application's code is never shown.
  push(with(idleState(), {{"remote", with(on, {{"qr", "http://127.0.0.1:9/x.svg"}})}}));
  EXPECT_FALSE(shown("remoteCode"));
  // The attribute has to be gone altogether, because an image loads its src even while it is
  // hidden.
  EXPECT_EQ(js("document.getElementById('remoteQr').hasAttribute('src')"), false);

  open(Edition::global);
  push(with(idleState(), {{"remote", on}}));
  EXPECT_EQ(textOf("remoteTitle"), "Phone remote");
  EXPECT_EQ(textOf("remoteOnText"), "On");
  EXPECT_EQ(textOf("remoteAddressCap"), "This computer's addresses (port 47230)");
  EXPECT_EQ(textOf("remoteNewCode"), "New code");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return js("document.getElementById('remoteQr').naturalWidth > 0") == true; }, 10s));
  // Decoded again in the other edition, where longer or shorter texts can move the code within the
  // window.
  EXPECT_TRUE(test::runMainLoopUntil(
      [&] {
        decoded = test::runTool({"zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable",
                                 shotOf("remote", dir, "control-remote-global").string()});
        return decoded == link + "\n";
      },
      30s));
  push(with(idleState(), {{"remote", alone}}));
  EXPECT_EQ(textOf("remoteLoopback"), "No network: connect this computer to the same Wi-Fi as the phone.");
  shotOf("remote", dir, "control-remote-global-loopback");
}

}  // namespace
}  // namespace tavi
