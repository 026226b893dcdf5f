/*
 * Checks the player window's logic against a fake page, panel, display list and clock, so that no
 * browser runs and no time really passes. A call on the player ends as script text recorded by the
 * fake page, but waits in a queue until the page has posted "api". Messages posted by a test go
 * the other way and end in the fixture's lists through the callbacks. Delays pass only when the
 * test advances the scheduler. The fixture can build a new player on the same settings and
 * displays, which lets one test run many cases.
 */
#include "music/YouTubePlayerWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Edition.h"
#include "base/JsonSettingsStore.h"
#include "base/SettingsCatalogue.h"
#include "base/WebAddress.h"
#include "tests/support/DiagCapture.h"
#include "tests/support/FakeScheduler.h"
#include "tests/support/FakeDisplays.h"
#include "tests/support/FakePage.h"
#include "tests/support/FakePlayerPanel.h"

using namespace tavi;
using json = nlohmann::json;
using test::FakeDisplays;
using test::FakePage;
using test::FakePlayerPanel;

namespace {

// The `p&&` in front makes the script do nothing while the page has no player.
constexpr const char* playScript = "p&&p.playVideo()";

// The displays share one key and have no name, so the tests tell them apart by their rectangles
// and flags alone.
DisplayInfo display(Rect frame, Rect workarea, bool builtIn, bool primary) {
  return {.key = "main", .name = "", .frame = frame, .workarea = workarea, .builtIn = builtIn, .primary = primary};
}

// Nothing has to listen at this address, because the fake page only records what it is told to
// load.
const YouTubePlayerWindow::Options localPage{"http://127.0.0.1:9/iframe_api", "http://127.0.0.1:9",
                                             "http://127.0.0.1:9/"};

class YouTubePlayerWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // A projector as the primary display and the laptop's own screen with a top panel.
    displays_.list = {display({0, 0, 1920, 1080}, {0, 0, 1920, 1080}, false, true),
                      display({1920, 0, 1440, 900}, {1920, 30, 1440, 870}, true, false)};
    make();
  }

  // Builds a fresh player with its own page and panel. The raw pointers are taken before the move,
  // since the player owns both objects afterwards. Settings, displays and scheduler carry over,
  // and so do the lists of received reports, which a test clears itself when it needs to.
  void make() {
    auto page = std::make_unique<FakePage>();
    auto panel = std::make_unique<FakePlayerPanel>();
    page_ = page.get();
    panel_ = panel.get();
    player_ = YouTubePlayerWindow::create(std::move(page), std::move(panel), displays_, scheduler_, settings_,
                                          localPage);
    player_->onState = [this](int s) { states_.push_back(s); };
    player_->onError = [this](int e) { errors_.push_back(e); };
    player_->onReady = [this](int n) { readies_.push_back(n); };
    player_->onVideo = [this](const std::string& id) { videos_.push_back(id); };
    player_->onNoList = [this] { ++noLists_; };
  }

  // Hands the message to the player as if the page had sent it; the callbacks run before this
  // returns.
  void post(const json& body) { page_->onMessage(body); }
  void post(const std::string& t, const json& v) { post(json{{"t", t}, {"v", v}}); }
  void apiLoaded() { post("api", 0); }

  // Started, reported playing and, 2 s later, minimized.
  void playUntilMinimized() {
    // The order matters: play() shows the panel, and the delay counts from the playing report, not
    // from play(). This works in the minimized placement only, which is the default.
    player_->play();
    post("state", 1);
    scheduler_.advance(YouTubePlayerWindow::minimizeDelay);
    ASSERT_TRUE(panel_->minimized);
  }

  FakeScheduler scheduler_;
  JsonSettingsStore settings_;
  FakeDisplays displays_;
  // Both pointers are borrowed from player_ and change with each make().
  FakePage* page_ = nullptr;
  FakePlayerPanel* panel_ = nullptr;
  std::shared_ptr<YouTubePlayerWindow> player_;
  std::vector<int> states_, errors_, readies_;
  std::vector<std::string> videos_;
  int noLists_ = 0;
};

TEST_F(YouTubePlayerWindowTest, LoadsThePageWithTheFirstCallAndKeepsThePanelHidden) {
  // Creating the player loads nothing. The first call does, and the second finds the page already
  // on its way, so one load is recorded for the two.
  EXPECT_TRUE(page_->loads.empty());
  player_->setVolume(40);
  player_->pause();
  ASSERT_EQ(page_->loads.size(), 1u);
  // A recorded load is a pair, with the page's HTML first and its base address second.
  EXPECT_EQ(page_->loads[0].second, "http://127.0.0.1:9/");
  EXPECT_NE(page_->loads[0].first.find(R"(data-api="http://127.0.0.1:9/iframe_api" data-origin="http://127.0.0.1:9")"),
            std::string::npos);
  // The page's policy names its inline script by hash, so that script may run without inline
  // scripts being allowed in general.
  EXPECT_NE(page_->loads[0].first.find("script-src 'sha256-"),  std::string::npos);
  // Neither volume nor pause is a reason to show the panel, and it has not been given a place yet
  // either.
  EXPECT_FALSE(panel_->shown);
  EXPECT_TRUE(panel_->frames.empty());

  const auto defaults = YouTubePlayerWindow::Options::defaults();
  EXPECT_EQ(defaults.apiScriptURL, WebAddress::url(WebAddress::youTubeHost(), "/iframe_api"));
  EXPECT_EQ(defaults.origin, Edition::current().youTubeOrigin());
  EXPECT_EQ(defaults.baseURL, Edition::current().youTubeOrigin());
}

TEST_F(YouTubePlayerWindowTest, EachCallBecomesItsScript) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  using Call = std::function<void(YouTubePlayerWindow&)>;
  // Start seconds are cut to whole numbers, so 7261.999 gives 7261, and negative, NaN and infinite
  // starts give 0. A negative index gives 0 as well. Seek seconds keep their fraction and are
  // written with a decimal point and without an exponent, so 1e-7 becomes 0.0000001. In text,
  // quotes and backslashes are escaped, and "<" becomes \x3C so that "</script>" cannot close a
  // script element.
  const std::vector<std::pair<Call, std::string>> cases = {
      {[](auto& p) { p.load("", "L", 12.7, 3); }, "load('', 'L', 12, 3)"},
      {[](auto& p) { p.load("V", std::nullopt, -1, -2); }, "load('V', null, 0, 0)"},
      {[](auto& p) { p.load("V", std::nullopt, nan, 0); }, "load('V', null, 0, 0)"},
      {[](auto& p) { p.load("V", std::nullopt, inf, 0); }, "load('V', null, 0, 0)"},
      {[](auto& p) { p.load("V", std::nullopt, 7261.999, 1); }, "load('V', null, 7261, 1)"},
      {[](auto& p) { p.load("it's", "a\\b</script>", 0, 0); }, "load('it\\'s', 'a\\\\b\\x3C/script>', 0, 0)"},
      {[](auto& p) { p.seek(0); }, "p&&p.seekTo(0.0, true)"},
      {[](auto& p) { p.seek(12.5); }, "p&&p.seekTo(12.5, true)"},
      {[](auto& p) { p.seek(3600); }, "p&&p.seekTo(3600.0, true)"},
      {[](auto& p) { p.seek(0.1); }, "p&&p.seekTo(0.1, true)"},
      {[](auto& p) { p.seek(1.0 / 3); }, "p&&p.seekTo(0.3333333333333333, true)"},
      {[](auto& p) { p.seek(1e-7); }, "p&&p.seekTo(0.0000001, true)"},
      {[](auto& p) { p.seek(1e21); }, "p&&p.seekTo(1000000000000000000000.0, true)"},
      {[](auto& p) { p.setVolume(37); }, "p&&p.setVolume(37)"},
      {[](auto& p) { p.playAt(4); }, "p&&p.playVideoAt(4)"},
      {[](auto& p) { p.next(); }, "p&&p.nextVideo()"},
      {[](auto& p) { p.pause(); }, "p&&p.pauseVideo()"},
      {[](auto& p) { p.play(); }, playScript},
  };
  // Without this the calls would be queued and no script would be recorded.
  apiLoaded();
  for (const auto& [call, script] : cases) {
    SCOPED_TRACE(script);
    page_->scripts.clear();
    call(*player_);
    EXPECT_EQ(page_->scripts, std::vector<std::string>{script});
  }
}

TEST_F(YouTubePlayerWindowTest, EveryCallIsLoggedWithThePagesAndPanelsState) {
  test::DiagCapture diag;
  // This call is made before "api" and is logged although its script still waits; hence
  // ready=false in its line and ready=true in the next.
  player_->setVolume(40);
  apiLoaded();
  const std::string list(100, 'L');
  player_->load("", list, 0, 0);
  const std::string log = diag.written();
  EXPECT_NE(log.find(" call p&&p.setVolume(40) ready=false visible=false mini=false\n"), std::string::npos) << log;
  // The first 80 characters of a long script.
  const std::string shown = ("load('', '" + list).substr(0, 80);
  EXPECT_NE(log.find(" call " + shown + " ready=true visible=false mini=false\n"), std::string::npos) << log;
}

TEST_F(YouTubePlayerWindowTest, CallsWaitForTheApiAndOnlyTheNewestLoadSurvives) {
  player_->load("A", std::nullopt, 0, 0);
  player_->setVolume(50);
  player_->play();
  player_->load("B", "L", 30, 2);
  player_->seek(30);
  EXPECT_TRUE(page_->scripts.empty());

  apiLoaded();
  // A newer load removes the older one from the queue, while the other calls keep their order.
  // Volume and play therefore stay in front of the load of B, and the seek made after that load
  // also runs after it.
  EXPECT_EQ(page_->scripts, (std::vector<std::string>{"p&&p.setVolume(50)", playScript, "load('B', 'L', 30, 2)",
                                                        "p&&p.seekTo(30.0, true)"}));
  // Ready now: calls go straight to the page, a second "api" replays nothing.
  player_->load("C", std::nullopt, 0, 0);
  apiLoaded();
  EXPECT_EQ(page_->scripts.back(), "load('C', null, 0, 0)");
  // Four scripts came from the queue and one from the load of C. A replay on the second "api"
  // would make it more.
  EXPECT_EQ(page_->scripts.size(), 5u);
}

TEST_F(YouTubePlayerWindowTest, AFailedApiScriptReloadsThePageTenSecondsLater) {
  test::DiagCapture diag;
  player_->load("A", std::nullopt, 0, 0);
  post("apifail", 0);
  EXPECT_NE(diag.written().find(" player apifail 0\n"), std::string::npos);
  EXPECT_NE(diag.written().find(" 유튜브 스크립트 못 받음 → 10초 뒤 다시\n"), std::string::npos);
  // One tenth of a second before the 10 s are over the page must still be the first one.
  scheduler_.advance(9.9);
  EXPECT_EQ(page_->loads.size(), 1u);
  scheduler_.advance(0.1);
  ASSERT_EQ(page_->loads.size(), 2u);
  // The whole pair is compared, so both the HTML and the base address have to be the same as
  // before.
  EXPECT_EQ(page_->loads[1], page_->loads[0]);
  EXPECT_NE(diag.written().find(" 플레이어 페이지 다시 불러오기\n"), std::string::npos);

  // The queued load waits through the reload and runs on the new page.
  apiLoaded();
  EXPECT_EQ(page_->scripts, std::vector<std::string>{"load('A', null, 0, 0)"});
}

TEST_F(YouTubePlayerWindowTest, AReloadHappensOnlyWhileNotReadyAndAtMostOnceInEightSeconds) {
  // No page has been loaded yet, so this first call loads it and starts the 8 s guard.
  player_->reloadIfNeeded();
  EXPECT_EQ(page_->loads.size(), 1u);
  scheduler_.advance(7.9);
  player_->reloadIfNeeded();
  EXPECT_EQ(page_->loads.size(), 1u);
  // 7.9 + 0.1 makes exactly 8 s, and at that moment a reload is allowed again.
  scheduler_.advance(0.1);
  player_->reloadIfNeeded();
  EXPECT_EQ(page_->loads.size(), 2u);

  // "api" ends the guard at once; a ready page is never reloaded.
  apiLoaded();
  player_->reloadIfNeeded();
  // With the guard's time over as well, the page being ready is all that can hold the reload back.
  scheduler_.advance(YouTubePlayerWindow::reloadGuard);
  player_->reloadIfNeeded();
  EXPECT_EQ(page_->loads.size(), 2u);
}

TEST_F(YouTubePlayerWindowTest, AKilledPageIsReloadedWithOnlyTheLastLoad) {
  test::DiagCapture diag;
  player_->load("A", std::nullopt, 0, 0);
  apiLoaded();
  // Sent straight to the ready page, yet remembered too: after the process ends, this load is the
  // one replayed, and A is not.
  player_->load("B", "L", 5, 1);
  page_->onTerminated();
  EXPECT_EQ(page_->loads.size(), 2u);
  EXPECT_EQ(errors_, std::vector<int>{-2});
  EXPECT_NE(diag.written().find(" 플레이어 웹 프로세스 종료 → 다시 불러옴\n"), std::string::npos);
  EXPECT_NE(diag.written().find(" replay load('B', 'L', 5, 1)\n"), std::string::npos);

  page_->scripts.clear();
  // The player counts as not ready from the moment its page dies, so this call is queued behind
  // the replayed load.
  player_->play();
  EXPECT_TRUE(page_->scripts.empty()) << "the dead page is not ready";
  apiLoaded();
  EXPECT_EQ(page_->scripts, (std::vector<std::string>{"load('B', 'L', 5, 1)", playScript}));
}

// While a video plays, the player regularly asks the page for its place and uses the answer for
// the next replay. Each case gives one answer, ends the page and looks at the first script that
// the new page gets.
TEST_F(YouTubePlayerWindowTest, AKilledPageComesBackAtThePlaceLastNotedWhilePlaying) {
  const std::string positionScript =
      "p&&p.getCurrentTime?[p.getCurrentTime(),(p.getPlaylistIndex?p.getPlaylistIndex():0)]:[0,0]";
  struct Case {
    json answer;
    std::string replayed;
  };
  // Just a place above 0 replaces the load's own start. 42.7 s in song 2 replays as 42 and 2.
  // Zero, a negative number and answers that are no list leave the 5 and 1 that were loaded.
  const std::vector<Case> cases = {
      {json::array({42.7, 2}), "load('B', 'L', 42, 2)"},
      {json::array({0, 2}), "load('B', 'L', 5, 1)"},
      {json::array({-3, 2}), "load('B', 'L', 5, 1)"},
      {nullptr, "load('B', 'L', 5, 1)"},
      {"dead", "load('B', 'L', 5, 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.dump());
    make();
    player_->load("B", "L", 5, 1);
    apiLoaded();
    player_->play();
    post("state", 1);
    scheduler_.advance(YouTubePlayerWindow::placeEvery);
    // A single interval has passed since playing began, so exactly one question is open.
    ASSERT_EQ(page_->questions.size(), 1u);
    EXPECT_EQ(page_->questions[0].first, positionScript);
    page_->answer(c.answer);

    page_->onTerminated();
    page_->scripts.clear();
    apiLoaded();
    ASSERT_FALSE(page_->scripts.empty());
    EXPECT_EQ(page_->scripts[0], c.replayed);
  }
}

TEST_F(YouTubePlayerWindowTest, ThePlaceIsNotedOnlyWhilePlayingAndOnlyForTheNewestLoad) {
  player_->load("A", std::nullopt, 0, 0);
  apiLoaded();
  player_->play();
  // play() by itself does not start the asking, since the video may still be loading. The page's
  // playing report does.
  scheduler_.advance(YouTubePlayerWindow::placeEvery);
  EXPECT_TRUE(page_->questions.empty()) << "asked before the video played";

  post("state", 1);
  scheduler_.advance(YouTubePlayerWindow::placeEvery);
  ASSERT_EQ(page_->questions.size(), 1u);
  // The answer about A comes after B was loaded: B keeps its own start.
  player_->load("B", std::nullopt, 7, 0);
  page_->answer(json::array({30, 0}));

  player_->pause();
  // Three intervals without a question show that the asking has stopped and is not merely late.
  scheduler_.advance(3 * YouTubePlayerWindow::placeEvery);
  EXPECT_TRUE(page_->questions.empty()) << "asked while paused";

  page_->onTerminated();
  page_->scripts.clear();
  apiLoaded();
  EXPECT_EQ(page_->scripts, std::vector<std::string>{"load('B', null, 7, 0)"});
}

TEST_F(YouTubePlayerWindowTest, AKilledPageWithNothingLoadedOnlyReloads) {
  player_->reloadIfNeeded();
  // The page was loaded just now and has not reported "api", yet it is loaded again at once, so
  // the 8 s guard does not hold back the reload after a dead process.
  page_->onTerminated();
  apiLoaded();
  EXPECT_TRUE(page_->scripts.empty());
  EXPECT_EQ(page_->loads.size(), 2u);
  EXPECT_EQ(errors_, std::vector<int>{-2});
}

TEST_F(YouTubePlayerWindowTest, MessagesReachTheirCallbacksOnlyInTheirShape) {
  // The fields stand in the order in which a case fills them, so the ones left out at its end stay
  // empty and expect no callback.
  struct Case {
    json body;
    std::string logged;  // empty: not logged
    std::vector<int> states, errors, readies;
    std::vector<std::string> videos;
    int noLists = 0;
  };
  // Numbers are cut to int: 2.9 gives 2, and 1e30 stops at the largest int. A missing value, null
  // or text counts as 0. A video id has to be text, and other values are logged but not reported.
  // A message whose "t" is missing or not text is neither logged nor reported.
  const std::vector<Case> cases = {
      {{{"t", "ready"}, {"v", 7}}, "player ready 7", {}, {}, {7}},
      {{{"t", "ready"}}, "player ready ", {}, {}, {0}},
      {{{"t", "ready"}, {"v", "7"}}, "player ready \"7\"", {}, {}, {0}},
      {{{"t", "ready"}, {"v", 2.9}}, "player ready 2.9", {}, {}, {2}},
      {{{"t", "ready"}, {"v", 1e30}}, "player ready 1e+30", {}, {}, {std::numeric_limits<int>::max()}},
      {{{"t", "state"}, {"v", 3}}, "player state 3", {3}},
      {{{"t", "state"}, {"v", nullptr}}, "player state null", {0}},
      {{{"t", "error"}, {"v", 150}}, "player error 150", {}, {150}},
      {{{"t", "error"}, {"v", -1}}, "player error -1", {}, {-1}},
      {{{"t", "video"}, {"v", "abcdefghijk"}}, "player video \"abcdefghijk\"", {}, {}, {}, {"abcdefghijk"}},
      {{{"t", "video"}, {"v", 12345678901}}, "player video 12345678901"},
      {{{"t", "video"}, {"v", json::array({"abcdefghijk"})}}, "player video [\"abcdefghijk\"]"},
      {{{"t", "video"}}, "player video "},
      {{{"t", "nolist"}, {"v", 0}}, "player nolist 0", {}, {}, {}, {}, 1},
      {{{"t", "other"}, {"v", 1}}, "player other 1"},
      // A page's text stays inside its own line and its quotes.
      {{{"t", "video"}, {"v", "x\n2026-01-01T00:00:00Z player state 1"}},
       R"(player video "x\n2026-01-01T00:00:00Z player state 1")", {}, {}, {}, {"x\n2026-01-01T00:00:00Z player state 1"}},
      {{{"t", "state 1\r\nx"}, {"v", 1}}, R"(player "state 1\r\nx" 1)"},
      {{{"t", 5}, {"v", 1}}, ""},
      {{{"v", 1}}, ""},
      {json::array({"state", 1}), ""},
      {"state", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.dump());
    test::DiagCapture diag;
    // The player is the same for all cases, so what the last case left behind has to go.
    states_.clear(), errors_.clear(), readies_.clear(), videos_.clear(), noLists_ = 0;
    post(c.body);
    EXPECT_EQ(states_, c.states);
    EXPECT_EQ(errors_, c.errors);
    EXPECT_EQ(readies_, c.readies);
    EXPECT_EQ(videos_, c.videos);
    EXPECT_EQ(noLists_, c.noLists);
    if (c.logged.empty())
      EXPECT_EQ(diag.written(), "");
    else {
      const std::string written = diag.written();
      EXPECT_NE(written.find(" " + c.logged + "\n"), std::string::npos) << written;
      // One line break means one log line. Text from the page that contains a newline, as in the
      // cases above, must not be able to add a second line.
      EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    }
  }
}

TEST_F(YouTubePlayerWindowTest, PositionIsReadFromTheLiveScriptWithoutWaitingForTheApi) {
  // Seconds and index have to be numbers if they are there; one wrong entry turns the whole answer
  // into (0, 0). A missing index counts as 0, a negative one is raised to 0, a fraction is cut
  // off, and a third entry is ignored.
  const std::vector<std::pair<json, std::pair<double, int>>> cases = {
      {json::array({12.5, 2}), {12.5, 2}},  {json::array({12.5}), {12.5, 0}},
      {json::array(), {0, 0}},              {json::array({3, -4}), {3, 0}},
      {json::array({3, 2.7}), {3, 2}},      {json::array({3, 2, 9}), {3, 2}},
      {json::array({"1", 2}), {0, 0}},      {json::array({1, nullptr}), {0, 0}},
      {nullptr, {0, 0}},                    {"12", {0, 0}},
      {json{{"seconds", 4}}, {0, 0}},       {json::array({json::array({4})}), {0, 0}},
  };
  for (const auto& [answer, expected] : cases) {
    SCOPED_TRACE(answer.dump());
    page_->questions.clear();
    std::optional<std::pair<double, int>> got;
    player_->currentPosition([&got](double seconds, int index) { got = {seconds, index}; });
    // "api" was never posted, so a queued question would be missing here.
    ASSERT_EQ(page_->questions.size(), 1u);
    EXPECT_EQ(page_->questions[0].first,
              "p&&p.getCurrentTime?[p.getCurrentTime(),(p.getPlaylistIndex?p.getPlaylistIndex():0)]:[0,0]");
    EXPECT_FALSE(got) << "answered before the page did";
    // Plays the page's part by calling the stored callback, after the check that nothing was
    // answered before.
    page_->questions[0].second(answer);
    EXPECT_EQ(got, expected);
  }
  EXPECT_TRUE(page_->scripts.empty());
}

TEST_F(YouTubePlayerWindowTest, PlaybackShowsThePanelInTheLaptopsCornerAndMinimizesItTwoSecondsLater) {
  // The panel shows on play() itself, although the page is not ready and the script is still
  // queued.
  player_->play();
  EXPECT_TRUE(panel_->isVisible());
  // Lower right of the built-in display's work area, 12 in, title bar included.
  EXPECT_EQ(panel_->frames, std::vector<Rect>{(Rect{1920 + 1440 - 358 - 12, 30 + 870 - 231 - 12, 358, 231})});

  post("state", 1);
  scheduler_.advance(1.9);
  EXPECT_FALSE(panel_->minimized);
  // 1.9 + 0.1 reaches the 2 s after the playing report, not after play().
  scheduler_.advance(0.1);
  EXPECT_TRUE(panel_->minimized);
  EXPECT_EQ(states_, std::vector<int>{1});

  // Playing again while minimized neither places nor shows the panel.
  player_->play();
  EXPECT_EQ(panel_->frames.size(), 1u);
  EXPECT_TRUE(panel_->minimized);
}

TEST_F(YouTubePlayerWindowTest, TheMinimizeWaitsForPlayingToLastTwoSeconds) {
  // Each of these happens 1 s after playing began, halfway through the delay, and has to cancel
  // the minimizing.
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"buffering", [this] { post("state", 3); }},
      {"paused", [this] { post("state", 2); }},
      {"corner placement", [this] { player_->setPlacement(YouTubePlayerWindow::Placement::corner); }},
  };
  for (const auto& [name, meanwhile] : cases) {
    SCOPED_TRACE(name);
    make();
    player_->play();
    post("state", 1);
    scheduler_.advance(1);
    meanwhile();
    scheduler_.advance(5);
    EXPECT_FALSE(panel_->minimized);
    // The count would also show a panel that was minimized and brought back in the meantime.
    EXPECT_EQ(panel_->minimizes, 0);
  }
}

TEST_F(YouTubePlayerWindowTest, PlayingIsNotMinimizedUnlessThePanelShows) {
  // play() was never called, so the panel is hidden and a playing report alone must not touch it.
  post("state", 1);
  scheduler_.advance(5);
  EXPECT_EQ(panel_->minimizes, 0);
}

TEST_F(YouTubePlayerWindowTest, AnAutomaticPauseWhileMinimizedIsUndoneAndTheSecondKeepsThePanelVisible) {
  test::DiagCapture diag;
  apiLoaded();
  playUntilMinimized();
  page_->scripts.clear();

  // A paused report without a pause() before it, while the panel is minimized, is what counts as
  // an automatic pause.
  post("state", 2);
  EXPECT_FALSE(panel_->minimized);
  EXPECT_EQ(page_->scripts, std::vector<std::string>{playScript});
  EXPECT_NE(diag.written().find(" 최소화 뒤 저절로 멈춤 → 꺼내서 다시 재생 (1번째)\n"), std::string::npos);
  // After the first rescue the panel is minimized again once playing.
  post("state", 1);
  scheduler_.advance(2);
  ASSERT_TRUE(panel_->minimized);

  post("state", 2);
  EXPECT_FALSE(panel_->minimized);
  EXPECT_NE(diag.written().find(" 최소화 뒤 저절로 멈춤 → 꺼내서 다시 재생 (2번째)\n"), std::string::npos);
  post("state", 1);
  // Five times the usual delay passes, so the minimizing is really off and not just late.
  scheduler_.advance(10);
  EXPECT_FALSE(panel_->minimized) << "the second rescue keeps the panel in view";
  EXPECT_EQ(panel_->restores, 2);
  // The panel came to the front once for the first play() and once for each of the two rescues.
  EXPECT_EQ(panel_->fronts, 3);

  // The next play() starts counting again.
  player_->play();
  post("state", 1);
  scheduler_.advance(2);
  EXPECT_TRUE(panel_->minimized);
}

TEST_F(YouTubePlayerWindowTest, APauseTheTeacherAskedForIsNoRescue) {
  apiLoaded();
  playUntilMinimized();
  // The order matters: the request comes before the report, which tells this pause from one that
  // the page made by itself.
  player_->pause();
  post("state", 2);
  EXPECT_TRUE(panel_->minimized);
  EXPECT_EQ(panel_->restores, 0);

  // Nor is a pause in the corner placement.
  player_->setPlacement(YouTubePlayerWindow::Placement::corner);
  player_->play();
  // No pause() was called, so in the minimized placement this report could lead to a rescue. In
  // the corner the restore count stays at 1.
  post("state", 2);
  EXPECT_EQ(panel_->restores, 1);  // the corner placement itself
}

TEST_F(YouTubePlayerWindowTest, PlaybackThatHasNotStartedAfterOneAndAHalfSecondsBringsTheMinimizedPanelBack) {
  apiLoaded();
  playUntilMinimized();
  player_->pause();
  post("state", 2);
  page_->scripts.clear();

  player_->play();
  // The first play() would be checked at 1.5 s. The second, made at 1 s, moves the check to 2.5 s,
  // so at 2.4 s nothing has happened yet and 0.1 s later the panel comes back with a third play
  // script.
  scheduler_.advance(1);
  player_->play();  // only the newest check counts
  scheduler_.advance(1.4);
  EXPECT_EQ(page_->count(playScript), 2);
  EXPECT_TRUE(panel_->minimized);
  scheduler_.advance(0.1);
  EXPECT_EQ(page_->count(playScript), 3);
  EXPECT_FALSE(panel_->minimized);
  scheduler_.advance(10);
  // The check runs once for a play() and does not repeat itself, even though the video still has
  // not started.
  EXPECT_EQ(page_->count(playScript), 3);

  // Playing by then: nothing to do.
  panel_->minimized = true;
  player_->play();
  post("state", 1);
  scheduler_.advance(1.5);
  EXPECT_TRUE(panel_->minimized);
  // The fourth script is the one from play() itself; the check added none.
  EXPECT_EQ(page_->count(playScript), 4);
}

TEST_F(YouTubePlayerWindowTest, ThePlacementIsReadFromTheSettingsAndStoredWhenSet) {
  using Placement = YouTubePlayerWindow::Placement;
  // The names are compared exactly, so "Corner" does not count. Unknown text, a number and null
  // all fall back to minimized.
  const std::vector<std::pair<json, Placement>> stored = {
      {"corner", Placement::corner}, {"minimized", Placement::minimized}, {"Corner", Placement::minimized},
      {7, Placement::minimized},     {nullptr, Placement::minimized},
  };
  EXPECT_EQ(player_->placement(), Placement::minimized);  // the edition default
  for (const auto& [value, placement] : stored) {
    SCOPED_TRACE(value.dump());
    settings_.set(SettingsCatalogue::playerPlacement().key, value);
    // The placement is read when a player is created, so a changed setting needs a new one.
    make();
    EXPECT_EQ(player_->placement(), placement);
  }
  player_->setPlacement(Placement::corner);
  EXPECT_EQ(settings_.string("music.placement"), "corner");
  player_->setPlacement(Placement::minimized);
  EXPECT_EQ(settings_.string("music.placement"), "minimized");
}

TEST_F(YouTubePlayerWindowTest, TheCornerPlacementShowsThePanelAtOnceAndBringsItBack) {
  player_->setPlacement(YouTubePlayerWindow::Placement::corner);
  EXPECT_TRUE(panel_->isVisible());
  EXPECT_EQ(panel_->frames.size(), 1u);

  // Stands for a panel that was minimized while the corner placement was already set. Setting the
  // same placement again must still bring it back.
  panel_->minimized = true;
  player_->setPlacement(YouTubePlayerWindow::Placement::corner);
  EXPECT_TRUE(panel_->isVisible());
  EXPECT_EQ(panel_->restores, 1);

  // Back to minimized: a visible panel stays until the next playing report.
  player_->setPlacement(YouTubePlayerWindow::Placement::minimized);
  EXPECT_TRUE(panel_->isVisible());
  post("state", 1);
  scheduler_.advance(2);
  EXPECT_TRUE(panel_->minimized);
}

TEST_F(YouTubePlayerWindowTest, WithoutABuiltInDisplayThePanelGoesToThePrimaryOrElseTheFirst) {
  const DisplayInfo projector = display({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, false, false);
  const DisplayInfo desk = display({1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, false, true);
  const Size frame{358, 231};
  // The projector comes first in the list but the desk is primary, so the desk wins, with the
  // frame at (2830, 781). Alone, the projector is used although it is not primary, at (1550, 797).
  // Without a display the panel is given no frame.
  const std::vector<std::pair<std::vector<DisplayInfo>, std::vector<Rect>>> cases = {
      {{projector, desk}, {{3200 - frame.width - 12, 1024 - frame.height - 12, frame.width, frame.height}}},
      {{projector}, {{1920 - frame.width - 12, 1040 - frame.height - 12, frame.width, frame.height}}},
      {{}, {}},
  };
  for (const auto& [list, frames] : cases) {
    SCOPED_TRACE(list.size());
    displays_.list = list;
    make();
    player_->setPlacement(YouTubePlayerWindow::Placement::corner);
    EXPECT_EQ(panel_->frames, frames);
  }
}

}  // namespace
