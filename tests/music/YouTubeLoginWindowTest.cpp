/*
 * Tests the YouTube sign-in window with real GTK windows and WebKit's cookie store, while a
 * loopback server plays both the sign-in and the home page. Tests change cookies, then wait on the
 * main loop for the window to report its state through onChange. Delayed work, such as the
 * automatic closing and the onClosed report, waits in a fake scheduler until a test moves it on.
 * The cookie store is shared by the whole process, so the fixture empties it before and after each
 * test. The last test starts this program again to see that a sign-in is kept on disk.
 */
#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Edition.h"
#include "base/SupportPaths.h"
#include "music/YouTubeLoginWindow.h"
#include "music/YouTubeSignIn.h"
#include "platform/GObjectPtr.h"
#include "platform/Signal.h"
#include "platform/WindowAccels.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/FakeScheduler.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OtherProgramTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebPage.h"
#include "web/WebDataStore.h"

using namespace std::chrono_literals;

namespace tavi {
namespace {

std::string inEdition(std::string_view kr, std::string_view en) {
  return std::string(Edition::current().isGlobal() ? en : kr);
}

// Google's sign-in page and YouTube's home page in one server on loopback; it keeps the decoded
// query items of every sign-in request.
class SignInServer {
 public:
  // A null path makes this the handler for every path, so the home page gets the same answer as
  // the sign-in page; only requests for /ServiceLogin are recorded.
  SignInServer() { server_.handle(nullptr, handle, this); }

  std::string host() const { return server_.host(); }

  std::vector<test::LoopbackServer::QueryItems> signInRequests;

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    if (std::string_view(path) == "/ServiceLogin") {
      static_cast<SignInServer*>(data)->signInRequests.push_back(test::LoopbackServer::queryItems(message));
    }
    static constexpr std::string_view page = "<!DOCTYPE html><html><body><p>Sign in</p></body></html>";
    soup_server_message_set_status(message, 200, nullptr);
    // The page is a static constant, so the server may point at it without copying.
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, page.data(), page.size());
  }

  test::LoopbackServer server_;
};

// The caller owns the result. Negative seconds give a time in the past, which is how an expired
// cookie is made.
GDateTime* fromNow(double seconds) {
  g_autoptr(GDateTime) now = g_date_time_new_now_utc();
  return g_date_time_add_seconds(now, seconds);
}

// Adds a cookie to the shared store, as a sign-in page would; `expires` in seconds from now, none
// for a session cookie.
void addCookie(const char* domain, const char* name, std::optional<double> expires) {
  // A maximum age of -1 makes a session cookie, which it stays unless an expiry is set below.
  SoupCookie* cookie = soup_cookie_new(name, "signed-in", domain, "/", -1);
  if (expires) {
    g_autoptr(GDateTime) when = fromNow(*expires);
    soup_cookie_set_expires(cookie, when);
  }
  WebKitCookieManager* manager = WebDataStore::cookies();
  auto result = test::awaitResult([&](GAsyncReadyCallback done, gpointer data) {
    webkit_cookie_manager_add_cookie(manager, cookie, nullptr, done, data);
  });
  // Freed before the assertion, which returns from the function when it fails and would leak the
  // cookie.
  soup_cookie_free(cookie);
  ASSERT_TRUE(result) << "the cookie store did not answer";
  g_autoptr(GError) error = nullptr;
  EXPECT_TRUE(webkit_cookie_manager_add_cookie_finish(manager, result.get(), &error)) << (error ? error->message : "");
}

void clearCookies() {
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(WebDataStore::context());
  WebDataStore::cookies();
  auto result = test::awaitResult([&](GAsyncReadyCallback done, gpointer userData) {
    // A time span of 0 removes cookies of every age.
    webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr, done, userData);
  });
  ASSERT_TRUE(result);
  EXPECT_TRUE(webkit_website_data_manager_clear_finish(data, result.get(), nullptr));
}

constexpr double day = 24 * 60 * 60;

// The sign-in window on the application's own cookie store, with another program in front as
// during a lecture. Delays run when the test moves the scheduler's time on.
class YouTubeLoginWindowTest : public test::OtherProgramTest {
 protected:
  void SetUp() override {
    OtherProgramTest::SetUp();
    // A failed ASSERT in the base class returns only from its own SetUp, so without this check the
    // rest would run on a half-built desktop.
    if (HasFatalFailure()) return;
    clearCookies();
    // Both addresses, sign-in and home page, lead to the one test server.
    login = YouTubeLoginWindow::create(scheduler, {server.host(), server.host()});
    login->onChange = [this](bool signedIn) { changes.push_back(signedIn); };
    login->onClosed = [this] { ++closings; };
  }
  void TearDown() override {
    // The fixture lets go of the window before the cookies are cleared, so that this change is not
    // one more event for the window under test.
    login.reset();
    clearCookies();
  }

  // Asks and waits for the answer.
  std::optional<bool> check() {
    // Waits for a new entry, not for a different value: a check that finds the same state again is
    // expected to report it too.
    const auto before = changes.size();
    login->refresh();
    EXPECT_TRUE(test::runMainLoopUntil([&] { return changes.size() > before; }, 10s)) << "no answer";
    return login->loggedIn();
  }
  void showAndWaitForThePage() {
    login->show();
    // The request list is never emptied, so this waits only for the first load in a test and
    // returns at once after that.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !server.signInRequests.empty(); }, 30s));
  }
  void expectCentred() {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(login->window()));
    GdkRectangle frame, screen;
    gdk_window_get_frame_extents(window, &frame);
    gdk_monitor_get_geometry(gdk_display_get_monitor_at_window(gdk_display_get_default(), window), &screen);
    // Window managers draw frames of their own widths; off centre is far more.
    EXPECT_NEAR(frame.x + frame.width / 2, screen.x + screen.width / 2, 16);
    EXPECT_NEAR(frame.y + frame.height / 2, screen.y + screen.height / 2, 40);
  }
  // The teacher signs in on the open page, found signed out before.
  void signInWhileOpen() {
    // The signed-out answer has to come first: the cookie added below then changes a known false
    // to true, which is what makes the window close itself.
    EXPECT_EQ(check(), false);
    showAndWaitForThePage();
    addCookie(".youtube.com", "LOGIN_INFO", 365 * day);
    // The store's change notice triggers the check; nobody calls refresh() here.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return login->loggedIn() == true; }, 10s));
  }

  SignInServer server;
  FakeScheduler scheduler;
  std::shared_ptr<YouTubeLoginWindow> login;
  std::vector<bool> changes;
  int closings = 0;
};

TEST_F(YouTubeLoginWindowTest, SignInCookieDecides) {
  // Before the first check the state is neither true nor false, and the status text says so.
  EXPECT_EQ(login->loggedIn(), std::nullopt);
  EXPECT_EQ(login->statusText(), inEdition("유튜브: 확인 중", "YouTube: checking"));

  struct Case {
    const char* name;
    const char* domain;
    const char* cookie;
    std::optional<double> expires;
    bool signedIn;
  };
  const Case cases[] = {
      {"valid", ".youtube.com", "LOGIN_INFO", 365 * day, true},
      {"without expiry", ".youtube.com", "LOGIN_INFO", std::nullopt, true},
      {"expired yesterday", ".youtube.com", "LOGIN_INFO", -day, false},
      {"another domain", ".google.com", "LOGIN_INFO", 365 * day, false},
      {"another name", ".youtube.com", "SID", 365 * day, false},
  };
  EXPECT_EQ(check(), false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty store, so a valid cookie from an earlier one cannot decide
    // it.
    clearCookies();
    addCookie(c.domain, c.cookie, c.expires);
    EXPECT_EQ(check(), c.signedIn);
    EXPECT_EQ(changes.back(), c.signedIn);
  }
  // The last case of the table leaves only a cookie of another name, so the text shown here is the
  // signed-out one.
  EXPECT_EQ(login->statusText(), inEdition("유튜브: 로그인 안 됨", "YouTube: not signed in"));
  addCookie(".youtube.com", "LOGIN_INFO", day);
  // Called for its waiting: the status text can change only once the answer is in.
  check();
  EXPECT_EQ(login->statusText(), inEdition("유튜브: 로그인됨", "YouTube: signed in"));
  EXPECT_FALSE(login->isOpen()) << "checking opens nothing";
}

TEST_F(YouTubeLoginWindowTest, ShowOpensTheSignInPageCentredWithTheFocus) {
  showAndWaitForThePage();
  GtkWindow* window = login->window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(login->isOpen());
  EXPECT_STREQ(gtk_window_get_title(window), inEdition("유튜브 로그인 · 끝나면 창이 저절로 닫혀요",
                                                       "YouTube sign-in · this window closes by itself when you're done")
                                                 .c_str());
  EXPECT_FALSE(gtk_window_get_resizable(window));
  EXPECT_TRUE(gtk_window_get_deletable(window));

  const std::vector<std::pair<std::string, std::string>> items = {{"service", "youtube"},
                                                                   {"continue", "http://" + server.host() + "/"}};
  // Compared as a whole, so a further item or another order fails as well.
  EXPECT_EQ(server.signInRequests.front(), items);

  const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)));
  EXPECT_TRUE(test::waitUntil([&] { return test::activeWindow() == xid; })) << "the window did not take the focus";
  // Shown again while open behind the presentation, it comes to the front.
  ASSERT_TRUE(test::activate(presentation_->xid()));
  login->show();
  EXPECT_TRUE(test::waitUntil([&] { return test::activeWindow() == xid; })) << "the open window stayed behind";

  GtkAllocation size;
  gtk_widget_get_allocation(GTK_WIDGET(window), &size);
  EXPECT_EQ(size.width, 480);
  EXPECT_EQ(size.height, 640);
  expectCentred();
}

TEST_F(YouTubeLoginWindowTest, ClosingHidesReportsAndShowBringsTheSamePageBack) {
  EXPECT_EQ(check(), false);
  showAndWaitForThePage();
  GtkWindow* window = login->window();
  const auto checks = changes.size();
  // Moved off centre so that the check at the end proves that showing the window again centres it
  // again.
  gtk_window_move(window, 0, 0);  // the teacher drags it aside
  test::runMainLoopUntil([] { return false; }, 300ms);

  gtk_window_close(window);  // the close button
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !login->isOpen(); }, 5s));
  EXPECT_EQ(closings, 0) << "onClosed comes from the main loop, after the close";
  // The window is already hidden, but its report was left with the scheduler and goes out only
  // here.
  scheduler.runPending();
  EXPECT_EQ(closings, 1);
  // The state stays signed out, so the new entry shows that closing starts a check of its own.
  ASSERT_TRUE(test::runMainLoopUntil([&] { return changes.size() > checks; }, 10s)) << "closing checks again";

  login->show();
  EXPECT_EQ(login->window(), window);
  EXPECT_TRUE(login->isOpen());
  // Half a second gives a second page load time to reach the server before the requests are
  // counted.
  test::runMainLoopUntil([] { return false; }, 500ms);
  EXPECT_EQ(server.signInRequests.size(), 1u) << "the page is kept, not loaded again";
  EXPECT_EQ(closings, 1);
  expectCentred();
}

TEST_F(YouTubeLoginWindowTest, SigningInWhileOpenClosesTheWindowSoonAfter) {
  signInWhileOpen();
  // The scheduler's clock stood still while the sign-in was found, so the delay counts from here:
  // still open at 1.1 seconds, closed by 1.2.
  scheduler.advance(1.1);
  EXPECT_TRUE(login->isOpen()) << "the teacher sees the sign-in succeed first";
  scheduler.advance(0.1);
  EXPECT_FALSE(login->isOpen());
  scheduler.runPending();
  EXPECT_EQ(closings, 1);
}

TEST_F(YouTubeLoginWindowTest, TeacherClosingFirstIsTheOnlyClosing) {
  signInWhileOpen();
  gtk_window_close(login->window());
  ASSERT_TRUE(test::runMainLoopUntil([&] { return !login->isOpen(); }, 5s));
  // Goes past the automatic closing as well as the report of the teacher's own. The window is
  // hidden by then, so the late closing must not add a second report.
  scheduler.advance(5);
  EXPECT_EQ(closings, 1);
}

TEST_F(YouTubeLoginWindowTest, AlreadySignedInWindowStaysOpen) {
  addCookie(".youtube.com", "LOGIN_INFO", 365 * day);
  // The state is known to be true before the window opens, so finding the cookie again is no new
  // sign-in and must not close it.
  EXPECT_EQ(check(), true);
  showAndWaitForThePage();
  // Another cookie change is checked again and still finds the sign-in.
  const auto checks = changes.size();
  // This cookie has no say in the sign-in; it only sets off the store's change notice, and with it
  // another check.
  addCookie(".youtube.com", "PREF", 365 * day);
  ASSERT_TRUE(test::runMainLoopUntil([&] { return changes.size() > checks; }, 10s));
  scheduler.advance(5);
  EXPECT_TRUE(login->isOpen());
  EXPECT_EQ(closings, 0);
}

TEST_F(YouTubeLoginWindowTest, OpeningBeforeAnyCheckAndFindingASignInClosesItSoonAfter) {
  addCookie(".youtube.com", "LOGIN_INFO", 365 * day);
  showAndWaitForThePage();
  // A sign-in found while the state was still unknown counts as new.
  EXPECT_EQ(check(), true);
  scheduler.advance(YouTubeSignIn::closeDelay);
  EXPECT_FALSE(login->isOpen());
}

// Only the application's windows hear its accelerators; the sign-in window is one of them. The
// application really runs: only the end of a run takes a started application down whole.
TEST_F(YouTubeLoginWindowTest, CtrlWClosesTheWindowAndCtrlQQuits) {
  // NON_UNIQUE keeps the application from handing its activation to another running instance with
  // the same identifier.
  auto app = GObjectPtr<GtkApplication>::adopt(gtk_application_new("org.daveviduz.LoginAccelsTest", G_APPLICATION_NON_UNIQUE));
  bool closedByKey = false;
  bool quit = false;
  auto activated = connectSignal(app.get(), "activate", [&](GApplication* application) {
    // The hold keeps the run going through the nested loops below; the release at the end lets
    // g_application_run return.
    g_application_hold(application);
    installWindowAccels(GTK_APPLICATION(application));
    SignalConnection quitting = connectSignal(g_action_map_lookup_action(G_ACTION_MAP(application), "quit"),
                                              "activate", [&](GSimpleAction*, GVariant*) { quit = true; });
    // Replaces the window from SetUp, which belongs to no application and so would not hear the
    // accelerators.
    login = YouTubeLoginWindow::create(scheduler, {server.host(), server.host(), GTK_APPLICATION(application)});
    login->onClosed = [this] { ++closings; };
    showAndWaitForThePage();
    const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(login->window())));
    // The key goes to whichever window has the focus, so it is sent only once this one is active.
    // If any step fails, closedByKey stays false and the test reports it after the run.
    if (test::waitUntil([&] { return test::activeWindow() == xid; }) && test::runTool({"xdotool", "key", "ctrl+w"}))
      closedByKey = test::runMainLoopUntil([&] { return !login->isOpen(); }, 10s);
    scheduler.runPending();
    // The window was hidden, not destroyed, so the xid read before still identifies it.
    login->show();
    if (test::waitUntil([&] { return test::activeWindow() == xid; }) && test::runTool({"xdotool", "key", "ctrl+q"}))
      test::runMainLoopUntil([&] { return quit; }, 10s);
    login.reset();
    g_application_release(application);
  });
  EXPECT_EQ(g_application_run(G_APPLICATION(app.get()), 0, nullptr), 0);
  EXPECT_TRUE(closedByKey) << "Ctrl+W left the window open";
  EXPECT_EQ(closings, 1) << "closed as by its close button";
  EXPECT_TRUE(quit) << "Ctrl+Q did not reach the application";
}

// A sign-in outlives the program: one process signs in, a later one finds it. The test runs
// itself twice as those processes, each on the same data folder.
TEST(YouTubeLoginWindowRestartTest, SignInSurvivesARestart) {
  const char* role = std::getenv("TAVI_LOGIN_TEST_ROLE");
  const char* dataHome = std::getenv("TAVI_LOGIN_TEST_DATA");
  // Both variables are set only in the processes that this test starts. The outer run finds no
  // role and goes on to the part below.
  if (role && dataHome) {
    test::ScopedEnv data("XDG_DATA_HOME", dataHome);
    if (std::string_view(role) == "signIn") {
      addCookie(".youtube.com", "LOGIN_INFO", 365 * day);
      return;
    }
    FakeScheduler scheduler;
    auto login = YouTubeLoginWindow::create(scheduler, {"127.0.0.1:9", "127.0.0.1:9"});
    login->refresh();
    // Waits for either answer, so a lost sign-in fails the next line as false and not as a
    // timeout.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return login->loggedIn().has_value(); }, 10s));
    EXPECT_EQ(login->loggedIn(), true);
    return;
  }

  test::TempDir data;
  test::ScopedEnv dataEnv("TAVI_LOGIN_TEST_DATA", data.path());
  // The path names the running test program itself, and the filter limits each new process to this
  // one test.
  const std::vector<std::string> self = {"/proc/self/exe", "--gtest_filter=YouTubeLoginWindowRestartTest.*"};
  {
    test::ScopedEnv signIn("TAVI_LOGIN_TEST_ROLE", "signIn");
    ASSERT_TRUE(test::runTool(self)) << "the signing-in process failed";
  }
  // Set here so that supportDirectory() resolves in this process to the folder the first one wrote
  // to; the file check then shows that the cookies reached the disk before the second process
  // looks for them.
  test::ScopedEnv xdg("XDG_DATA_HOME", data.path());
  EXPECT_TRUE(std::filesystem::is_regular_file(supportDirectory() / "web" / "cookies.sqlite"));
  test::ScopedEnv check("TAVI_LOGIN_TEST_ROLE", "check");
  EXPECT_TRUE(test::runTool(self)) << "the next process did not find the sign-in";
}

}  // namespace
}  // namespace tavi
