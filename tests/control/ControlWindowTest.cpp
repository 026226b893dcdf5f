/*
 * Runs the real ControlWindow, a GTK window with a WebKit page from the test data, over the logic
 * parts of an AppRig. Scripts evaluated in the page post messages, and the results are read from
 * the parts, the captured log, the window's geometry or the page's own window.pushes list. Page
 * and window manager answer in their own time, so the tests run the main loop until a condition
 * holds, with a time limit. Where nothing should happen, they let the loop run for a fixed time
 * and then look.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/AppInfo.h"
#include "base/Edition.h"
#include "control/ControlState.h"
#include "control/ControlWindow.h"
#include "tests/support/AppRig.h"
#include "tests/support/DiagCapture.h"
#include "tests/support/GtkTest.h"
#include "tests/support/MainLoop.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebPage.h"
#include "tests/support/WebProcesses.h"

using namespace std::chrono_literals;

namespace tavi {
namespace {

// Moves on by one character after a match, so overlapping matches count as well: "aa" occurs twice
// in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The control window of a test page, over the rig's real logic parts.
class ControlWindowTest : public test::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    // A fatal failure in the base SetUp() only returns from that function, so it has to be checked
    // before going on.
    if (HasFatalFailure()) return;
    // The window takes its page from this process-wide directory, so it must be set before a
    // window is made.
    AppInfo::setMain(AppInfo::fromDirectory(TAVI_TEST_DATA "/control-app"));
    diag_ = std::make_unique<test::DiagCapture>();
  }
  void TearDown() override {
    // The window goes first, while the rig's parts and the log are still there and the application
    // directory is still set.
    window_.reset();
    AppInfo::setMain(AppInfo{});
  }

  // Waits for the page's ready message and then for a first push, because the tests read the last
  // entry of window.pushes, which does not exist in an empty list.
  void open() {
    window_ = std::make_unique<ControlWindow>(rig_.parts(), nullptr);
    window_->show();
    ASSERT_TRUE(waitForLog("ui ready ", 1)) << diag_->written();
    ASSERT_TRUE(test::runMainLoopUntil([&] { return pushCount() > 0; }, 30s));
  }

  WebKitWebView* webView() const { return WEBKIT_WEB_VIEW(window_->view()); }
  GtkWindow* gtkWindow() const { return GTK_WINDOW(gtk_widget_get_toplevel(window_->view())); }

  nlohmann::json evaluate(const std::string& script) { return test::valueOf(webView(), script); }
  // Gives 0 while the page has no list yet or the script yields no number, so a caller waiting for
  // pushes simply goes on waiting.
  long pushCount() {
    const auto count = evaluate("window.pushes ? window.pushes.length : 0");
    return count.is_number() ? count.get<long>() : 0;
  }
  // Counts from the start of the test, not from the call. To wait for a second "ready", a test has
  // to ask for 2.
  bool waitForLog(const std::string& line, std::size_t times, std::chrono::milliseconds timeout = 30s) {
    return test::runMainLoopUntil([&] { return occurrences(diag_->written(), line) >= times; }, timeout);
  }
  static void settle(std::chrono::milliseconds time) {
    // The condition is never true, so the loop runs for the full time and late events get their
    // chance to arrive.
    test::runMainLoopUntil([] { return false; }, time);
  }
  // The frame with the title bar and borders the window manager adds, which a widget's allocation
  // does not include. It needs a realized window, since the GdkWindow is missing before that.
  Rect outerFrame() const {
    GdkRectangle outer;
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(gtkWindow())), &outer);
    return {double(outer.x), double(outer.y), double(outer.width), double(outer.height)};
  }

  // The window is declared last, so it would also be destroyed first if it were still there after
  // TearDown().
  test::AppRig rig_;
  std::unique_ptr<test::DiagCapture> diag_;
  std::unique_ptr<ControlWindow> window_;
};

TEST_F(ControlWindowTest, ShowsThePageWithItsScriptsAndPushesWhatChangesWithinASecond) {
  open();
  EXPECT_TRUE(window_->isOpen());
  EXPECT_EQ(gtk_window_get_title(gtkWindow()), loc("타비 타이머", Edition::current().appName()));
  EXPECT_EQ(gtk_widget_get_allocated_width(window_->view()), 460);

  const auto music = evaluate("window.musicScript");
  ASSERT_TRUE(music.is_object()) << "control_music.js ran: " << music;
  EXPECT_EQ(music["page"], true) << "at document end";
  if (Edition::current().isGlobal())
    EXPECT_EQ(music["tavi"], (nlohmann::json{{"lang", "en"}, {"edition", "global"}, {"app", Edition::current().appName()}}));
  else
    EXPECT_EQ(music["tavi"], nullptr);
  // The event has to be cancelable, or defaultPrevented would stay false even with the script in
  // place.
  EXPECT_EQ(evaluate("(() => { const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});"
                     " document.body.dispatchEvent(e); return e.defaultPrevented })()"),
            true)
      << "the no-menu script is in";

  const auto state = evaluate("window.pushes[window.pushes.length - 1]");
  EXPECT_EQ(state["timer"]["phase"], "hidden");
  EXPECT_EQ(state["opt"]["screens"], (nlohmann::json{"Built-in Display", "EPSON PJ"}));

  // Changed elsewhere (the tray): the page hears of it on the next second.
  rig_.settings.set(ControlState::minutesKey, 30);
  EXPECT_TRUE(test::runMainLoopUntil(
      [&] { return evaluate("window.pushes[window.pushes.length - 1].minutes") == 30; }, 30s));
}

TEST_F(ControlWindowTest, PageMessagesReachThePartsAndSizeFitsTheWindow) {
  open();
  evaluate("post('start', {min: 7, label: 'Pairs'})");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return rig_.engine.snap().phase == Phase::run; }, 30s));
  EXPECT_EQ(rig_.engine.snap().label, "Pairs");
  ASSERT_TRUE(test::runMainLoopUntil(
      [&] { return evaluate("window.pushes[window.pushes.length - 1].timer.phase") == "run"; }, 30s));

  // Taken before the resize, to compare the top edge with afterwards.
  const Rect start = outerFrame();
  evaluate("post('size', 300)");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return gtk_widget_get_allocated_height(window_->view()) == 300; }, 30s))
      << gtk_widget_get_allocated_height(window_->view()) << " frame " << outerFrame().y << " " << outerFrame().height
      << " was " << start.y << " " << start.height;
  EXPECT_EQ(outerFrame().y, start.y) << "the top edge stays";

  evaluate("post('size', 80)");
  // A page height of 80 is refused, so there is no change to wait for.
  settle(500ms);
  EXPECT_EQ(gtk_widget_get_allocated_height(window_->view()), 300);

  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_display_get_default(),
                                                             gtk_widget_get_window(GTK_WIDGET(gtkWindow()))),
                           &area);
  evaluate("post('size', 5000)");
  // The frame, title bar included, is limited to 24 less than the work area's height.
  ASSERT_TRUE(test::runMainLoopUntil([&] { return outerFrame().height == area.height - 24; }, 30s))
      << outerFrame().height << " in a work area " << area.height << " high";
  // A separate wait, because the window manager may carry out the resize before the move; for a
  // moment the frame can reach past the area.
  ASSERT_TRUE(test::runMainLoopUntil([&] { return outerFrame().y + outerFrame().height <= area.y + area.height; }, 30s))
      << "moved up onto the work area: " << outerFrame().y;
  EXPECT_GE(outerFrame().y, area.y);
}

TEST_F(ControlWindowTest, PageThatTriesToLeaveStaysAndKeepsTalking) {
  open();
  // Copied into a string, because WebKit owns the returned text and the pointer may not outlive a
  // navigation.
  const std::string home = webkit_web_view_get_uri(webView());
  // The closing 1 gives the script a plain number as its result.
  evaluate("location.href = 'file:///etc/hostname'; window.open('file:///etc/hostname'); 1");
  // The delay gives the two attempts time to take effect. A page that had really left would have
  // lost this timer, and the language would never change.
  evaluate("setTimeout(() => post('lang', 'en'), 1000); 1");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return SkinBridge::lang(rig_.settings) == "en"; }, 30s));
  EXPECT_EQ(webkit_web_view_get_uri(webView()), home);
  EXPECT_EQ(evaluate("document.title"), "control test page");
}

TEST_F(ControlWindowTest, KilledWebProcessIsLoggedAndThePageComesBack) {
  open();
  const auto processes = test::webProcesses();
  // With no process found, nothing would be killed and the waits below would only run out.
  ASSERT_FALSE(processes.empty()) << "no WebKitWebProcess below pid " << getpid();
  for (pid_t pid : processes) ::kill(pid, SIGKILL);

  ASSERT_TRUE(waitForLog("창 웹 프로세스 종료 → 다시 불러옴", 1)) << diag_->written();
  // Two, because open() already saw the first announcement in the same log.
  ASSERT_TRUE(waitForLog("ui ready ", 2)) << "the reloaded page announced itself\n" << diag_->written();
  // The reloaded page starts with a new script state, so any push in its list came after the
  // crash.
  EXPECT_TRUE(test::runMainLoopUntil([&] { return pushCount() > 0; }, 30s)) << "and got the state again";
}

TEST_F(ControlWindowTest, ClosingHidesStopsThePushesAndGivesTheFocusBack) {
  open();
  gtk_window_close(gtkWindow());
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !window_->isOpen(); }, 30s));
  ASSERT_TRUE(test::runMainLoopUntil(
      [&] { return std::ranges::count(rig_.shell.calls, std::string("returnFocus")) == 1; }, 30s));

  // The page stays alive while the window is hidden, so its list can still be read and serves as
  // the baseline.
  const long hidden = pushCount();
  rig_.settings.set(ControlState::minutesKey, 30);
  // Long enough for two of the one-second ticks, had they gone on.
  settle(2500ms);
  EXPECT_EQ(pushCount(), hidden) << "no pushes while closed";

  window_->show();
  EXPECT_TRUE(window_->isOpen());
  EXPECT_TRUE(test::runMainLoopUntil([&] { return pushCount() > hidden; }, 30s)) << "shown again, pushed again";
  // Showing pushes the state with 30 in it, so another value is needed to see that a tick brought
  // it.
  rig_.settings.set(ControlState::minutesKey, 35);
  EXPECT_TRUE(test::runMainLoopUntil(
      [&] { return evaluate("window.pushes[window.pushes.length - 1].minutes") == 35; }, 30s)) << "and ticking again";
}

// A window fitted before the window manager framed it (a launch by a link fits it while hidden;
// a window shown from hidden is centred before it is framed) ends up with its frame, title bar
// included, inside the work area once framed. The harness's screen is 800 px high.
TEST_F(ControlWindowTest, TheFrameWithItsTitleBarLiesWithinTheWorkArea) {
  // Not through open(), which would show the window: here the page gets ready and asks for its
  // size while the window is still hidden.
  window_ = std::make_unique<ControlWindow>(rig_.parts(), nullptr);
  ASSERT_TRUE(waitForLog("ui ready ", 1)) << diag_->written();
  evaluate("post('size', 5000)");  // the page is taller than the screen
  settle(300ms);

  GdkRectangle area;
  // The hidden window is on no monitor yet, so the work area is that of the first one.
  gdk_monitor_get_workarea(gdk_display_get_monitor(gdk_display_get_default(), 0), &area);
  const auto framedWithin = [&] {
    // An unmapped window has no frame worth measuring, and before it is realized outerFrame() has
    // nothing to ask.
    if (!gtk_widget_get_mapped(GTK_WIDGET(gtkWindow()))) return false;
    const Rect frame = outerFrame();
    // Until the window manager has framed it, the extents are no taller than the window itself.
    // Without this check the wait could end before the title bar is there.
    const bool decorated = frame.height > gtk_widget_get_allocated_height(GTK_WIDGET(gtkWindow()));
    return decorated && frame.y >= area.y && frame.y + frame.height <= area.y + area.height;
  };
  // Waits for a good frame and then looks again later, so a move out of the work area after the
  // first placing is caught too.
  const auto expectWithin = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(test::runMainLoopUntil(framedWithin, 30s))
        << "frame " << outerFrame().y << " + " << outerFrame().height << " in a work area " << area.y << " + " << area.height;
    settle(700ms);  // and it stays there
    EXPECT_TRUE(framedWithin()) << "frame " << outerFrame().y << " + " << outerFrame().height;
  };

  window_->show();
  expectWithin("launched by a link");
  gtk_window_close(gtkWindow());
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !window_->isOpen(); }, 30s));
  window_->show();
  expectWithin("shown from hidden");
  const Rect frame = outerFrame();
  // Compares the middle of the frame with the middle of the work area and allows 3 pixels for
  // rounding.
  EXPECT_NEAR(frame.y + frame.height / 2, area.y + area.height / 2.0, 3) << "centred with its title bar";
}

// The chooser falls back to GTK's own dialog without a portal; the test answers it as the teacher would.
GtkWidget* shownChooser() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* node = windows; node; node = node->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(node->data) && gtk_widget_get_visible(GTK_WIDGET(node->data)))
      found = GTK_WIDGET(node->data);
  // GTK hands over the list but not the windows in it, so only the list is freed.
  g_list_free(windows);
  return found;
}

TEST_F(ControlWindowTest, FolderChooserCanBeCancelledOrChooseTheMusicFolder) {
  open();
  evaluate("post('chooseFolder')");
  ASSERT_TRUE(test::runMainLoopUntil([] { return shownChooser() != nullptr; }, 30s));
  GtkWidget* dialog = shownChooser();
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Choose a folder with your music files (MP3, M4A, WAV, AIFF, OGG, Opus)");
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  // The first dialog has to be gone before the second is asked for, or shownChooser() could return
  // the old one.
  ASSERT_TRUE(test::runMainLoopUntil([] { return shownChooser() == nullptr; }, 30s));
  // A cancelled chooser leaves nothing to wait for, so the loop runs a little before the checks.
  settle(300ms);
  EXPECT_EQ(rig_.folder->calls, std::vector<std::string>{});
  EXPECT_EQ(rig_.musicHub->kind(), MusicSourceKind::youtube);

  const test::TempDir music;
  evaluate("post('chooseFolder')");
  ASSERT_TRUE(test::runMainLoopUntil([] { return shownChooser() != nullptr; }, 30s));
  dialog = shownChooser();
  ASSERT_TRUE(gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), music.path().c_str()));
  // GTK loads the folder in the background. Accepting before the dialog reports it could answer
  // with another folder.
  ASSERT_TRUE(test::runMainLoopUntil(
      [&] {
        // GTK returns a newly allocated string on each poll; g_autofree releases it when the
        // lambda ends.
        g_autofree char* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
        return folder && std::filesystem::path(folder) == music.path();
      },
      30s));
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !rig_.folder->calls.empty(); }, 30s));
  EXPECT_EQ(rig_.folder->calls.front(), "setFolder " + music.path().string());
  EXPECT_EQ(rig_.musicHub->kind(), MusicSourceKind::files);
}

TEST_F(ControlWindowTest, SelfTestPastesTheCopiedLinkSavesItAndStartsTheTest) {
  const test::ScopedEnv selfTest("TAVI_SELFTEST", "1");
  const std::string link = "https://youtu.be/dQw4w9WgXcQ";
  // The clipboard is filled before the window exists, since the self-test starts by itself once
  // the page is ready. The -1 tells GTK to take the text up to its terminating zero.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), link.c_str(), -1);
  window_ = std::make_unique<ControlWindow>(rig_.parts(), nullptr);

  // The steps wait almost six seconds between them, on top of loading the page, hence the longer
  // limit.
  ASSERT_TRUE(waitForLog("자체 시험: 1분 시험 실습 누름", 1, 60s)) << diag_->written();
  const std::string written = diag_->written();
  EXPECT_NE(written.find("자체 시험 시작\n"), std::string::npos);
  EXPECT_NE(written.find("자체 시험: 포커스 \"url\"\n"), std::string::npos) << written;
  EXPECT_NE(written.find("자체 시험: Ctrl+V로 들어간 주소 \"" + link + "\", 저장 누름\n"), std::string::npos) << written;
  // The test never calls show(); the self-test opened the window itself.
  EXPECT_TRUE(window_->isOpen());
  EXPECT_NE(std::ranges::find(rig_.shell.calls, "applyPlaylistInput " + link), rig_.shell.calls.end());
  // The log line says that the button was clicked. The page's message still has to travel back
  // before the engine runs.
  ASSERT_TRUE(test::runMainLoopUntil([&] { return rig_.engine.snap().phase == Phase::run; }, 30s));
  EXPECT_EQ(rig_.engine.snap().label, loc("시험", "Test"));
  EXPECT_EQ(rig_.settings.boolean("practice.tested"), true);
}

}  // namespace
}  // namespace tavi
