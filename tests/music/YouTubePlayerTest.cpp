/*
 * Tests the player window with a real WebKit view, a GTK panel and a window manager, while a
 * loopback server plays YouTube. Calls go in through the player's methods and run as scripts on
 * the page. The page's reports come back through callbacks, which the fixture writes as text into
 * one list that next() consumes in order. What the page received is read back by evaluating
 * scripts on it. start() has to run before the helpers that use the player, its panel or its view.
 * Tests about the keyboard first open another program's window that holds it.
 */
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Edition.h"
#include "base/JsonSettingsStore.h"
#include "base/MainLoopScheduler.h"
#include "music/YouTubePlayerFactory.h"
#include "outputs/TwoToneWAV.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/DiagCapture.h"
#include "tests/support/FakeDisplays.h"
#include "tests/support/GtkTest.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/OtherWindow.h"
#include "tests/support/PolicyProbe.h"
#include "tests/support/ReadFile.h"
#include "tests/support/WebPage.h"
#include "web/ScriptLiteral.h"

using namespace std::chrono_literals;
using json = nlohmann::json;

namespace tavi {
namespace {

// YouTube's player script as tests/data/fake-iframe-api.js plays it, with a sound file for it
// to play, on loopback. The first `failures` requests for the script fail.
class FakeYouTube {
 public:
  // The handlers get the object's own address as their data, so it must stay in place while the
  // server answers. An empty script would otherwise show up only as waits that run out.
  FakeYouTube() {
    server_.handle("/iframe_api", serveScript, this);
    server_.handle("/tone.wav", serveTone, this);
    EXPECT_FALSE(script_.empty());
  }

  // "http://127.0.0.1:PORT", the page's origin.
  std::string origin() const { return "http://" + server_.host(); }

  // `query` goes after the script's address ("?media=/tone.wav").
  YouTubePlayerWindow::Options options(const std::string& query = "") const {
    return {origin() + "/iframe_api" + query, origin(), origin() + "/"};
  }

  // Set it before start(), because the page may ask for the script as soon as the main loop runs.
  // Each failed request takes one off, so 1 means a 503 first and the script on the second
  // request.
  int failures = 0;
  // Counts the failed requests too.
  int scriptRequests = 0;

 private:
  // Static because libsoup calls a plain C function. The object comes back through `data`, as the
  // constructor registered it.
  static void serveScript(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
    auto* self = static_cast<FakeYouTube*>(data);
    ++self->scriptRequests;
    if (self->failures > 0) {
      --self->failures;
      soup_server_message_set_status(message, 503, nullptr);
      return;
    }
    soup_server_message_set_status(message, 200, nullptr);
    // SOUP_MEMORY_COPY lets libsoup keep its own copy, so the response does not depend on how long
    // script_ lives.
    soup_server_message_set_response(message, "text/javascript", SOUP_MEMORY_COPY, self->script_.data(),
                                     self->script_.size());
  }

  static void serveTone(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
    const auto& tone = static_cast<FakeYouTube*>(data)->tone_;
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "audio/wav", SOUP_MEMORY_COPY, reinterpret_cast<const char*>(tone.data()),
                                     tone.size());
  }

  test::LoopbackServer server_;
  const std::string script_ = test::readFile(TAVI_TEST_DATA "/fake-iframe-api.js");
  const std::vector<std::uint8_t> tone_ = twoToneWAV();
};

// The resident set of a process shared out fairly (PSS), in MB.
double pssMB(pid_t pid) {
  // The kernel has already summed the mappings in smaps_rollup. The colon in "Pss:" keeps lines
  // such as "Pss_Anon:" out, and stod skips the spaces and stops before the unit. A process that
  // is gone gives no lines and so 0.
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  double kB = 0;
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("Pss:")) kB += std::stod(line.substr(4));
  return kB / 1024;
}

// The web processes this process started (WebKit names none of its pids).
std::vector<pid_t> webProcesses(pid_t parent = getpid()) {
  std::vector<pid_t> found;
  // Linux lists children per thread, under the thread that started them, so each thread of the
  // process has to be asked.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task")) {
    std::ifstream children(task.path() / "children");
    for (pid_t child = 0; children >> child;) {
      // The kernel cuts a process name to 15 characters, so "WebKitWebProcess" reads
      // "WebKitWebProces", followed by the newline that comm ends with.
      if (test::readFile("/proc/" + std::to_string(child) + "/comm") == "WebKitWebProces\n") found.push_back(child);
      // A web process can sit below a launcher process instead of directly below this one, so the
      // search goes down the whole tree.
      const auto below = webProcesses(child);
      found.insert(found.end(), below.begin(), below.end());
    }
  }
  return found;
}

// The player made as the application makes it, on the harness's desktop, with a fake display
// list that puts the laptop's own screen on the right half of the desktop, above a 40 px dock.
class YouTubePlayerTest : public test::GtkTest {
 protected:
  // The laptop's screen is 800 high and the dock takes 40, which leaves 760. The right edge is 640
  // + 640 = 1280.
  static constexpr Rect laptopWorkarea{640, 0, 640, 760};

  void SetUp() override {
    GtkTest::SetUp();
    // A fatal failure in the base's SetUp returns only from that function, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    // The projector is primary and the laptop is built in, so a panel in the laptop's corner shows
    // that being built in counts before being primary.
    displays_.list = {
        {.key = "main", .name = "projector", .frame = {0, 0, 640, 800}, .workarea = {0, 0, 640, 800}, .primary = true},
        {.key = "laptop", .name = "laptop", .frame = {640, 0, 640, 800}, .workarea = laptopWorkarea, .builtIn = true},
    };
  }

  // events_ is declared after player_ and would be destroyed first, yet the player's callbacks
  // write to it. Dropping the player here keeps that order from mattering.
  void TearDown() override { player_.reset(); }

  // Turns each callback into one line of text, so that a test can check reports of different kinds
  // in a single order. The window is then looked up by its title, and the web view is taken as
  // that window's direct child.
  void start(const YouTubePlayerWindow::Options& options) {
    player_ = makeYouTubePlayer(settings_, scheduler_, displays_, options);
    player_->onState = [this](int s) { events_.push_back("state " + std::to_string(s)); };
    player_->onError = [this](int e) { events_.push_back("error " + std::to_string(e)); };
    player_->onReady = [this](int n) { events_.push_back("ready " + std::to_string(n)); };
    player_->onVideo = [this](const std::string& id) { events_.push_back("video " + id); };
    player_->onNoList = [this] { events_.push_back("nolist"); };
    panel_ = findPanel();
    ASSERT_TRUE(panel_) << "no window titled as the player";
    view_ = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(panel_)));
  }

  // The player's window among this process's top-level windows.
  static GtkWindow* findPanel() {
    const std::string title = loc("실습 플리", "Playlist");
    // The caller owns the list but not the windows in it, so only the list is freed below.
    // g_strcmp0 accepts the null title of a window that has none.
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* node = windows; node; node = node->next)
      if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(node->data)), title.c_str()) == 0) found = GTK_WINDOW(node->data);
    g_list_free(windows);
    return found;
  }

  // Waits for a report and forgets the reports up to it.
  bool next(const std::string& event, std::chrono::milliseconds timeout = 15s) {
    // Erasing up to and including the match makes the tests check order. From "video a", "state
    // 1", "state 2", next("state 1") leaves just "state 2", and "video a" can no longer be waited
    // for. When the time runs out the list stays as it was.
    std::vector<std::string>::iterator found;
    const bool seen = test::waitUntil(
        [&] { return (found = std::ranges::find(events_, event)) != events_.end(); }, timeout);
    if (seen) events_.erase(events_.begin(), found + 1);
    return seen;
  }

  // Loads a single video from its start. Its report is "ready 0", while a playlist reports its
  // number of songs. A failed ASSERT ends only this helper, and the test itself goes on.
  void loadAndWait(const std::string& id) {
    player_->load(id, std::nullopt, 0, 0);
    ASSERT_TRUE(next("ready 0")) << id;
  }

  // State 1 is YouTube's number for playing; 2 is paused and 0 is ended. Reports that came before
  // the playing one are dropped by next().
  void playAndWait() {
    player_->play();
    ASSERT_TRUE(next("state 1"));
  }

  // A script's value on the player page.
  json evaluate(const std::string& script) { return test::valueOf(view_, script); }

  // The arguments of every call of `name` the fake player got on the current page.
  json calls(const std::string& name) {
    // The fake records each call with its name in `f` and its arguments in `a`. The list belongs
    // to the page, so a reload starts a new one. `name` goes into the script as it is and must be
    // a plain word.
    return evaluate("YT.calls.filter(function (c) { return c.f === '" + name + "'; }).map(function (c) { return c.a; })");
  }

  std::pair<double, int> position() {
    std::optional<std::pair<double, int>> answer;
    // The answer comes later through the main loop, so the call is turned into a wait. Without an
    // answer the result is (-1, -1), which cannot be mistaken for the (0, 0) of a page that has no
    // player.
    player_->currentPosition([&answer](double seconds, int index) { answer = {seconds, index}; });
    EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 10s));
    return answer.value_or(std::pair{-1.0, -1});
  }

  // Null until GTK has realized the window, which is why the helpers below check it before they
  // ask anything.
  GdkWindow* panelWindow() const { return gtk_widget_get_window(GTK_WIDGET(panel_)); }

  // The panel's frame on the desktop, the window manager's title bar included.
  Rect panelFrame() const {
    // Stays all zero while the window is not realized, so a wait for a position simply goes on.
    GdkRectangle frame{};
    if (panelWindow()) gdk_window_get_frame_extents(panelWindow(), &frame);
    return {double(frame.x), double(frame.y), double(frame.width), double(frame.height)};
  }

  // What the window manager says: shown on the desktop, or minimized.
  bool panelShown() const {
    // A window manager may leave a minimized window mapped, so being viewable is not enough and
    // the state is asked as well.
    return panelWindow() && gdk_window_is_viewable(panelWindow()) && !panelMinimized();
  }
  bool panelMinimized() const {
    return panelWindow() && (gdk_window_get_state(panelWindow()) & GDK_WINDOW_STATE_ICONIFIED);
  }

  // Whether the panel's frame is stacked above the window, as the window manager lists them.
  bool above(unsigned long other) const {
    // The list runs from the bottom window to the top one, so the id found later in the text is
    // higher up. xprop writes ids in hexadecimal, hence the two buffers. If the tool fails, the
    // text is empty and the answer is false.
    const std::string list = test::runTool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).value_or("");
    char own[32], theirs[32];
    std::snprintf(own, sizeof own, "0x%lx", gdk_x11_window_get_xid(panelWindow()));
    std::snprintf(theirs, sizeof theirs, "0x%lx", other);
    const auto ownAt = list.find(own), theirsAt = list.find(theirs);
    return ownAt != std::string::npos && theirsAt != std::string::npos && ownAt > theirsAt;
  }

  bool inTheLaptopsCorner() const {
    // The frame's lower right corner has to be at (1280 - 12, 760 - 12) = (1268, 748). Whole
    // pixels are exact in a double, so == is fine here.
    const Rect frame = panelFrame();
    return frame.maxX() == laptopWorkarea.maxX() - 12 && frame.maxY() == laptopWorkarea.maxY() - 12;
  }

  // A window of another program over the whole desktop, standing in for the presenter view, with
  // the keyboard.
  std::unique_ptr<test::OtherWindow> slides() {
    // 1280 × 800 covers both fake displays, so a panel that comes to the front has to be stacked
    // above this window. Tests hold the returned pointer to their end and compare the active
    // window with its id.
    auto window = std::make_unique<test::OtherWindow>("slides");
    EXPECT_NE(window->xid(), 0u);
    const std::string xid = std::to_string(window->xid());
    EXPECT_TRUE(test::runTool({"xdotool", "windowmove", xid, "0", "0", "windowsize", xid, "1280", "800"}));
    EXPECT_TRUE(test::activate(window->xid()));
    return window;
  }

  FakeYouTube server_;
  JsonSettingsStore settings_;
  MainLoopScheduler scheduler_;
  test::FakeDisplays displays_;
  // Declared after the settings, scheduler and displays it is made with, so those are destroyed
  // later than this pointer.
  std::shared_ptr<YouTubePlayerWindow> player_;
  // Borrowed from the player, like view_ below: start() sets both, and neither may be used once
  // the player is gone.
  GtkWindow* panel_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::vector<std::string> events_;
};

TEST_F(YouTubePlayerTest, LoadsMadeBeforeTheApiArrivedWaitAndOnlyTheNewestRuns) {
  start(server_.options());
  player_->load("Ab3_-xYz789", std::nullopt, 0, 0);
  // Both loads are made before the test waits, so the first is still queued when the second
  // replaces it. The start of 12.7 s is cut to 12 for the player.
  player_->load("Zz9_-Zz9_-Z", std::nullopt, 12.7, 0);
  ASSERT_TRUE(next("ready 0"));

  const json players = calls("Player");
  // One player was built, so the first load never ran on the page.
  ASSERT_EQ(players.size(), 1u) << players;
  EXPECT_EQ(players[0][0], "p");
  EXPECT_EQ(players[0][1]["videoId"], "Zz9_-Zz9_-Z");
  EXPECT_EQ(players[0][1]["width"], "100%");
  EXPECT_EQ(players[0][1]["playerVars"],
            (json{{"autoplay", 0}, {"playsinline", 1}, {"disablekb", 1}, {"start", 12}, {"origin", server_.origin()}}));
  EXPECT_EQ(players[0][1]["events"], json::array({"onReady", "onStateChange", "onError", "onAutoplayBlocked"}));
  EXPECT_FALSE(panelShown()) << "the panel waits for playback";
}

// The page loads while the panel is hidden, yet lays out at the size it will show at: YouTube's
// player wants a viewport of 200 × 200 at least.
TEST_F(YouTubePlayerTest, ThePageHasThePanelsSizeFromItsFirstLoad) {
  start(server_.options());
  loadAndWait("Ab3_-xYz789");
  EXPECT_FALSE(panelShown());
  // The expected list has a single entry, so a second recorded layout at another size would fail
  // as well.
  EXPECT_EQ(calls("layout"), json::parse("[[356, 200, 356, 200]]"));
}

TEST_F(YouTubePlayerTest, ItsPolicyRefusesEverythingButYouTubesHost) {
  start(server_.options());
  loadAndWait("dQw4w9WgXcQ");
  // Another port of loopback is another host than the configured YouTube one.
  test::OutsideServer outside;
  const auto [refused, probe] = test::probePolicy([&](const std::string& s) { return evaluate(s); }, outside.origin());
  EXPECT_TRUE(refused) << probe.dump();
  // The fallback is true, so a probe that says nothing about inline scripts fails instead of
  // passing unnoticed.
  EXPECT_EQ(probe.value("inlineRan", true), false);
  // Counted on the server's side, so the result does not rest on the page's own word.
  EXPECT_EQ(outside.requests, 0);
}

TEST_F(YouTubePlayerTest, ScriptsReachTheFakePlayerAndItsReportsComeBack) {
  start(server_.options());
  // With an empty id the player is built without a videoId and takes its songs from the list. The
  // start of 30.9 s reaches the page as 30, and the index counts from 0, so 2 is the third song.
  player_->load("", "PLlist", 30.9, 2);
  ASSERT_TRUE(next("ready 3"));
  const json players = calls("Player");
  ASSERT_EQ(players.size(), 1u);
  EXPECT_FALSE(players[0][1].contains("videoId"));
  EXPECT_EQ(players[0][1]["playerVars"]["list"], "PLlist");
  EXPECT_EQ(players[0][1]["playerVars"]["listType"], "playlist");
  EXPECT_EQ(players[0][1]["playerVars"]["index"], 2);
  EXPECT_EQ(calls("setLoop"), json::parse("[[true]]"));
  EXPECT_EQ(calls("cuePlaylist"),
            json::parse(R"([[{"list":"PLlist","listType":"playlist","index":2,"startSeconds":30}]])"));

  player_->seek(42.5);
  player_->setVolume(55);
  playAndWait();
  EXPECT_TRUE(next("video vidAAAAAAA3"));
  const auto [seconds, index] = position();
  // Playback goes on while the test runs. The upper bound allows 7.5 s beyond the place that was
  // sought.
  EXPECT_GE(seconds, 42.5);
  EXPECT_LT(seconds, 50);
  EXPECT_EQ(index, 2);

  player_->playAt(0);
  EXPECT_TRUE(next("video vidAAAAAAA1"));
  player_->next();
  EXPECT_TRUE(next("video vidAAAAAAA2"));
  // playAt(0) went to the first song and next() to the second, whose index is 1.
  EXPECT_EQ(position().second, 1);
  player_->pause();
  EXPECT_TRUE(next("state 2"));
  EXPECT_EQ(calls("seekTo"), json::parse("[[42.5, true]]"));
  EXPECT_EQ(calls("setVolume"), json::parse("[[55]]"));
  EXPECT_EQ(calls("playVideoAt"), json::parse("[[0]]"));
  EXPECT_EQ(calls("nextVideo").size(), 1u);
  EXPECT_EQ(calls("pauseVideo").size(), 1u);

  // The end of a video.
  evaluate("YT.fake.duration = 0.5");
  // The videos now last half a second, so playing from 0 reaches the end well within the time that
  // next() waits.
  player_->seek(0);
  player_->play();
  EXPECT_TRUE(next("state 0"));
}

TEST_F(YouTubePlayerTest, APlaylistWithoutSongsIsReportedAndItsPlayerIsGone) {
  start(server_.options());
  player_->load("", "EMPTY", 0, 0);
  ASSERT_TRUE(next("nolist"));
  EXPECT_EQ(calls("destroy").size(), 1u);
  // Both the page's variable and its element have to be gone. The position script tests `p` first,
  // so it then answers (0, 0) instead of failing.
  EXPECT_EQ(evaluate("p === null && document.getElementById('p') === null"), true);
  EXPECT_EQ(position(), (std::pair{0.0, 0})) << "no player";

  // The next load makes the player's element again.
  loadAndWait("Ab3_-xYz789");
  EXPECT_EQ(evaluate("document.getElementById('p').className"), "fake-player");
}

TEST_F(YouTubePlayerTest, PlayerErrorsAndABlockedAutoplayReachOnError) {
  start(server_.options());
  // The fake player recognises these two ids: one makes it report an error and the other makes it
  // refuse to start. A blocked start has no error number of its own here and arrives as -1.
  loadAndWait("errorAAAAAA");
  player_->play();
  EXPECT_TRUE(next("error 150"));
  loadAndWait("blockedAAAA");
  player_->play();
  EXPECT_TRUE(next("error -1"));
}

TEST_F(YouTubePlayerTest, IdentifiersAreWrittenAsScriptTextThatReadsBackUnchanged) {
  start(server_.options());
  loadAndWait("Ab3_-xYz789");
  // Holds what could end or change a script's string: both quotes, a backslash, a newline, a
  // closing script tag and U+2028, a line separator that is written here as its three UTF-8 bytes.
  // The Korean text checks that other characters pass unchanged.
  const std::string odd = "it's \\ \"quoted\"\n</script>\xE2\x80\xA8 한글";
  EXPECT_EQ(evaluate(ScriptLiteral::text(odd)), odd);
}

TEST_F(YouTubePlayerTest, AnApiScriptThatFailsIsFetchedAgainTenSecondsLater) {
  test::DiagCapture diag;
  server_.failures = 1;
  const auto begin = std::chrono::steady_clock::now();
  start(server_.options());
  player_->load("Ab3_-xYz789", std::nullopt, 0, 0);
  ASSERT_TRUE(test::waitUntil([&] { return diag.written().find(" player apifail 0\n") != std::string::npos; }, 10s));
  // The wait has to outlast the 10 s before the reload, so the usual 15 s are raised to 20.
  ASSERT_TRUE(next("ready 0", 20s));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 10s);
  // One request was refused and one was answered, so the page did not ask again in between.
  EXPECT_EQ(server_.scriptRequests, 2);
  EXPECT_NE(diag.written().find(" 플레이어 페이지 다시 불러오기\n"), std::string::npos);
}

TEST_F(YouTubePlayerTest, AKilledWebProcessReloadsThePageAndReplaysTheLastLoad) {
  test::DiagCapture diag;
  start(server_.options());
  loadAndWait("Ab3_-xYz789");
  loadAndWait("Zz9_-Zz9_-Z");
  player_->setVolume(30);
  playAndWait();

  webkit_web_view_terminate_web_process(view_);
  // The error has to come before the new "ready 0", because next() drops what precedes its match.
  ASSERT_TRUE(next("error -2"));
  ASSERT_TRUE(next("ready 0"));
  const json players = calls("Player");
  ASSERT_EQ(players.size(), 1u) << players;
  EXPECT_EQ(players[0][1]["videoId"], "Zz9_-Zz9_-Z");
  // The volume set before the process ended is not sent again; only the load is replayed.
  EXPECT_EQ(calls("setVolume"), json::array());
  EXPECT_NE(diag.written().find(" 플레이어 웹 프로세스 종료 → 다시 불러옴\n"), std::string::npos);
  // The replayed load does not start playing by itself, so playback has to be asked for again.
  playAndWait();
}

TEST_F(YouTubePlayerTest, ThePanelShowsInTheLaptopsCornerAndMinimizesWithoutTakingTheKeyboard) {
  const auto presentation = slides();
  start(server_.options());
  EXPECT_FALSE(gtk_window_get_resizable(panel_));
  EXPECT_FALSE(gtk_window_get_deletable(panel_));
  loadAndWait("Ab3_-xYz789");
  EXPECT_FALSE(panelShown());

  playAndWait();
  // Taken once the report has been seen, slightly after the 2 s began to run. The check below
  // therefore asks for 1900 ms and not the full 2 s.
  const auto playing = std::chrono::steady_clock::now();
  ASSERT_TRUE(test::waitUntil([&] { return panelShown() && inTheLaptopsCorner(); }, 5s))
      << panelFrame().maxX() << "," << panelFrame().maxY();
  // The window manager's title bar is part of the frame that keeps the margin.
  EXPECT_TRUE(test::waitUntil([&] { return panelFrame().height > YouTubePlayerWindow::size.height; }, 2s));
  // The title bar may be added after the window first shows and makes the frame taller, so the
  // corner is checked again once it is there.
  EXPECT_TRUE(inTheLaptopsCorner());
  EXPECT_TRUE(test::waitUntil([&] { return above(presentation->xid()); }, 2s)) << "the panel is not in front";
  EXPECT_EQ(test::activeWindow(), presentation->xid());

  // Closing is refused.
  gtk_window_close(panel_);
  // The condition never holds, so this just runs the main loop for 300 ms. That gives the close
  // request time to be handled and stays well short of the minimizing.
  test::waitUntil([] { return false; }, 300ms);
  EXPECT_TRUE(panelShown());

  // Minimized 2 s after it started playing.
  ASSERT_TRUE(test::waitUntil([&] { return panelMinimized(); }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - playing, 1900ms);
  EXPECT_EQ(test::activeWindow(), presentation->xid());
}

TEST_F(YouTubePlayerTest, TheCornerPlacementBringsTheMinimizedPanelBackAndKeepsIt) {
  const auto presentation = slides();
  start(server_.options());
  loadAndWait("Ab3_-xYz789");
  playAndWait();
  ASSERT_TRUE(test::waitUntil([&] { return panelMinimized(); }, 5s));

  player_->setPlacement(YouTubePlayerWindow::Placement::corner);
  EXPECT_TRUE(test::waitUntil([&] { return panelShown() && inTheLaptopsCorner(); }, 5s))
      << panelFrame().maxX() << "," << panelFrame().maxY();
  player_->pause();
  ASSERT_TRUE(next("state 2"));
  playAndWait();
  // The wait is longer than the 2 s after which the other placement would have minimized the
  // panel.
  EXPECT_FALSE(test::waitUntil([&] { return panelMinimized(); }, 3s));
  EXPECT_EQ(test::activeWindow(), presentation->xid());
  EXPECT_EQ(settings_.string("music.placement"), "corner");

  // Placed again on a smaller work area, the shown panel moves into its corner.
  displays_.list[1].workarea.height = 700;
  player_->setPlacement(YouTubePlayerWindow::Placement::corner);
  EXPECT_TRUE(test::waitUntil([&] { return panelFrame().maxY() == 700 - 12; }, 5s)) << panelFrame().maxY();
  EXPECT_EQ(panelFrame().maxX(), laptopWorkarea.maxX() - 12);
}

TEST_F(YouTubePlayerTest, APlayerThatPausesItselfWhileMinimizedIsBroughtBackAndAfterTheSecondTimeStays) {
  test::DiagCapture diag;
  const auto presentation = slides();
  start(server_.options("?media=/tone.wav"));
  loadAndWait("Ab3_-xYz789");
  // Set before playback, so that the first minimizing already makes the fake player pause itself.
  evaluate("YT.fake.pauseWhenHidden = true");
  playAndWait();

  // Minimized, hidden, paused by the page, brought back, playing: twice.
  ASSERT_TRUE(test::waitUntil(
      [&] { return diag.written().find("꺼내서 다시 재생 (2번째)\n") != std::string::npos; }, 15s))
      << diag.written();
  EXPECT_NE(diag.written().find("꺼내서 다시 재생 (1번째)\n"), std::string::npos);
  EXPECT_EQ(test::activeWindow(), presentation->xid());
  EXPECT_TRUE(test::waitUntil([&] { return panelShown() && evaluate("p.getPlayerState()") == 1; }, 5s));
  EXPECT_FALSE(test::waitUntil([&] { return panelMinimized(); }, 3s)) << "the panel stays after the second rescue";
  // One call comes from playAndWait() and one from each of the two rescues.
  EXPECT_EQ(calls("playVideo").size(), 3u);
  EXPECT_EQ(evaluate("document.querySelector('audio').paused"), false);
  EXPECT_EQ(test::activeWindow(), presentation->xid());
}

TEST_F(YouTubePlayerTest, APlayingPlayerRunsInOneWebProcessWhoseMemoryIsReported) {
  start(server_.options("?media=/tone.wav"));
  // In the corner the panel is not minimized, so the page stays visible while its memory is
  // measured.
  player_->setPlacement(YouTubePlayerWindow::Placement::corner);
  loadAndWait("Ab3_-xYz789");
  playAndWait();
  // Waits until sound has really advanced, so that the figure belongs to a playing page and not to
  // one that is still loading.
  ASSERT_TRUE(test::waitUntil([&] { return evaluate("document.querySelector('audio').currentTime > 1") == true; }, 5s));

  const std::vector<pid_t> web = webProcesses();
  ASSERT_EQ(web.size(), 1u);
  const double pss = pssMB(web[0]);
  EXPECT_GT(pss, 0);
  // The figure goes into the test report and to the output. No upper limit is checked, since it
  // depends on the machine and the WebKit in use.
  RecordProperty("web_process_pss_mb", std::to_string(pss));
  std::printf("PSS of the playing player's web process: %.0f MB\n", pss);
}

}  // namespace
}  // namespace tavi
