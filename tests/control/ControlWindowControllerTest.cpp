/*
 * Drives a ControlWindowController with a fake page, window surface, clipboard and timer, and the
 * logic parts of an AppRig behind it. A test posts a message such as {"a": "start", "v": 25}, then
 * checks the parts it changed and the state pushed back as a ui.update(...) script. Two schedulers
 * are in play: the rig's runs the turn in which the faces redraw and push, the fixture's own
 * carries the controller's ticks, self-test waits and focus return. The page must have sent
 * "ready" before any state is pushed, so the tests begin with that message or check what its
 * absence holds back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/Edition.h"
#include "control/ControlState.h"
#include "control/ControlWindowController.h"
#include "control/Feedback.h"
#include "remote/QrCode.h"
#include "tests/support/AppRig.h"
#include "tests/support/Sessions.h"
#include "tests/support/DiagCapture.h"
#include "tests/support/FakeClipboard.h"
#include "tests/support/FakeControlSurface.h"
#include "tests/support/ScopedEnv.h"

using namespace tavi;

namespace {

// Ten characters long; takePushes() relies on that length when it cuts the JSON out of a script,
// so the two change together.
constexpr const char* pushPrefix = "ui.update(";

// The controller is the last member because it is built from the others: it is constructed after
// them and destroyed before them. Its timers run on the scheduler declared here, while redraws run
// on rig.scheduler, so a test has to move the right one.
struct ControlWindowControllerTest : testing::Test {
  // The page announced itself; what it got so far is forgotten.
  void makeReady() {
    page.post({{"a", "ready"}});
    rig.scheduler.runPending();
    // Drops the pushes that "ready" itself caused, so the counts in a test start from zero.
    page.scripts.clear();
  }
  // A message, and the turn of the main loop after it, where the faces redraw.
  void post(const std::string& action, std::optional<nlohmann::json> value = std::nullopt) {
    nlohmann::json body = {{"a", action}};
    // With no value the "v" key is left out altogether, which is a different message from one
    // carrying a JSON null; both forms are used below.
    if (value) body["v"] = *value;
    page.post(body);
    // The push for a message comes in this turn, not inside page.post(). Tests that need several
    // messages in one turn call page.post() themselves.
    rig.scheduler.runPending();
  }
  // The states pushed since the last look, oldest first.
  std::vector<nlohmann::json> takePushes() {
    std::vector<nlohmann::json> states;
    // The exchange leaves an empty list behind, so the next call returns just the pushes made
    // after this one.
    for (const auto& script : std::exchange(page.scripts, {})) {
      EXPECT_TRUE(script.starts_with(pushPrefix) && script.ends_with(")")) << script;
      // 10 is the prefix and 11 the prefix plus the closing bracket: "ui.update({})" has 13
      // characters, so two are taken from position 10, giving "{}".
      states.push_back(nlohmann::json::parse(script.substr(10, script.size() - 11)));
    }
    return states;
  }
  const Snapshot& snap() const { return rig.engine.snap(); }

  test::AppRig rig;
  test::FakePage page;
  test::FakeControlSurface surface;
  FakeScheduler scheduler;
  test::FakeClipboard clipboard;
  ControlWindowController controller{rig.parts(), page, surface, clipboard, scheduler};
};

}  // namespace

// These bodies go straight to page.post(), because post() can only build an object with a string
// under "a".
TEST_F(ControlWindowControllerTest, BodiesWithoutAnActionNameChangeNothingAndPushNothing) {
  makeReady();
  const test::DiagCapture diag;
  // In turn: not an object (text, number, array), an object without "a", an "a" that is a number,
  // null or object, and a key in the wrong case.
  const nlohmann::json bodies[] = {
      "start", 42, nlohmann::json::array({"start"}), nlohmann::json::object(), {{"v", 25}}, {{"a", 5}},
      {{"a", nullptr}}, {{"a", {{"a", "start"}}}}, {{"A", "start"}},
  };
  for (const auto& body : bodies) page.post(body);
  EXPECT_EQ(page.scripts, std::vector<std::string>{});
  EXPECT_EQ(snap().phase, Phase::hidden);
  EXPECT_EQ(rig.settings.value("practice.min"), std::nullopt);
  // Such a body is not even logged, unlike an unknown action name, which is.
  EXPECT_EQ(diag.written(), "");
}

TEST_F(ControlWindowControllerTest, StartTakesMinutesAndTheLabelsFirstTwentyCharacters) {
  makeReady();
  // 14 Hangul syllables and 16 letters. A syllable takes three bytes in UTF-8, so a cut at 20
  // bytes would keep six syllables and split the seventh; the expected cut keeps all 14 and six
  // letters.
  const std::string thirty = "가나다라마바사아자차카타파하ABCDEFGHIJKLMNOP";
  const std::string twenty = "가나다라마바사아자차카타파하ABCDEF";
  // Decomposed Hangul: each syllable is three code points but one character.
  const std::string jamo = "\u1100\u1161\u11A8";
  std::string jamo20;
  for (int i = 0; i < 20; ++i) jamo20 += jamo;
  // 63 code points, of which 60 must stay. Counting code points instead of characters would cut
  // inside the seventh syllable.
  const std::string jamo21 = jamo20 + jamo;
  struct Case {
    nlohmann::json value;
    int minutes;
    std::optional<std::string> label;
  };
  // A value that is not an object, or minutes that are missing, text or infinite, give 20. The
  // label-only case follows one that stored 12 and still expects 20, so the fallback is fixed and
  // not the last stored length. Finite numbers lose their fraction and are held to 1 to 180: 12.9
  // gives 12, 500 gives 180, 0.5 gives 1. An empty label or one that is not text counts as none.
  const Case cases[] = {
      {25, 20, std::nullopt},
      {{{"min", 45}, {"label", thirty}}, 45, twenty},
      {{{"min", 45}, {"label", ""}}, 45, std::nullopt},
      {{{"min", 12.9}, {"label", 7}}, 12, std::nullopt},
      {{{"label", "토론"}}, 20, "토론"},
      {{{"min", "30"}}, 20, std::nullopt},
      {{{"min", 500}}, 180, std::nullopt},
      {{{"min", 0.5}}, 1, std::nullopt},
      {{{"min", -1e300}}, 1, std::nullopt},
      {{{"min", std::numeric_limits<double>::infinity()}}, 20, std::nullopt},
      {{{"min", 3}, {"label", jamo21}}, 3, jamo20},
  };
  for (const auto& c : cases) {
    // Ends the run of the case before, so that Phase::run below can only come from this message.
    rig.engine.handle(command::Finish{});
    post("start", c.value);
    EXPECT_EQ(snap().phase, Phase::run) << c.value;
    // The end is a time in seconds: 45 minutes give t0 + 2700.
    EXPECT_EQ(snap().end, rig.t0 + c.minutes * 60.0) << c.value;
    EXPECT_EQ(snap().label, c.label) << c.value;
    // What is stored is the length really used, so a posted 500 is remembered as 180.
    EXPECT_EQ(rig.settings.value("practice.min"), nlohmann::json(c.minutes)) << c.value;
  }
}

// The rejected values come last and expect 100, the volume 1e300 was limited to just before them;
// a different order would need different expectations.
TEST_F(ControlWindowControllerTest, VolumeRoundsHalvesAwayFromZeroAndIgnoresWhatIsNotAFiniteNumber) {
  makeReady();
  struct Case {
    nlohmann::json value;
    int volume;
  };
  // 56.5 and 0.5 tell this rounding from rounding to even, which would give 56 and 0. -0.5 rounds
  // to -1 and is then raised to 0.
  const Case cases[] = {
      {57.5, 58}, {56.5, 57}, {0.5, 1}, {70, 70}, {-0.5, 0}, {1e300, 100},
      {std::nan(""), 100}, {"40", 100}, {nullptr, 100}, {true, 100},
  };
  const test::DiagCapture diag;
  for (const auto& c : cases) {
    post("volume", c.value);
    EXPECT_EQ(rig.playlist->baseVolume(), c.volume) << c.value;
  }
  EXPECT_EQ(diag.written(), "") << "volume changes are not logged";
  // A rejected value still brings a push, which shows the page the volume that really holds.
  EXPECT_EQ(takePushes().size(), std::size(cases));
}

TEST_F(ControlWindowControllerTest, OnlyTheFourScalesApply) {
  makeReady();
  struct Case {
    nlohmann::json value;
    double scale;
  };
  const Case cases[] = {{1.25, 1.25}, {1.1, 1.25}, {0.8, 0.8}, {"1.5", 0.8}, {1, 1.0}, {1.5, 1.5}, {nullptr, 1.5}};
  for (const auto& c : cases) {
    post("scale", c.value);
    EXPECT_EQ(rig.overlay->scale(), c.scale) << c.value;
    // The setting has to agree with the overlay after refused values too, so neither may change
    // alone.
    EXPECT_EQ(rig.settings.number("scale"), c.scale) << c.value;
  }
}

TEST_F(ControlWindowControllerTest, ScreenChoosesByPlaceOrAutomatically) {
  makeReady();
  struct Case {
    std::optional<nlohmann::json> value;
    std::optional<std::string> chosen;
  };
  // Places count from one, so 2 is PROJECTOR. 0, text, null and a missing value all mean
  // automatic, which is nullopt here. A number that names no place (3, 1.5, -1) is ignored and the
  // earlier choice stays.
  const Case cases[] = {
      {2, "PROJECTOR"},   {0, std::nullopt},       {"PROJECTOR", std::nullopt}, {std::nullopt, std::nullopt},
      {3, "LAPTOP"},      {1.5, "LAPTOP"},         {-1, "LAPTOP"},               {1, "LAPTOP"},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case starts from a chosen screen; otherwise an ignored value and a switch to automatic
    // would look the same.
    rig.overlay->choose("LAPTOP");
    post("screen", c.value);
    EXPECT_EQ(rig.overlay->chosenScreenID(), c.chosen) << (c.value ? c.value->dump() : "absent");
  }
}

TEST_F(ControlWindowControllerTest, LanguageIsEnglishOnlyForEn) {
  makeReady();
  // The capsule has a page of its own with its own ready message. The setLang scripts counted
  // below go to that page, not to the control page.
  rig.skin.handleMessage({{"type", "ready"}});
  struct Case {
    std::optional<nlohmann::json> value;
    std::string lang;
  };
  // "en" comes back before each value that should give "ko", so every case is a real change of
  // language and has a script to count.
  const Case cases[] = {{"en", "en"}, {"EN", "ko"}, {"en", "en"}, {std::nullopt, "ko"}, {"en", "en"}, {1, "ko"}};
  for (const auto& c : cases) {
    // Cleared for each case, so the count of one covers this change alone.
    rig.skinPage.scripts.clear();
    post("lang", c.value);
    EXPECT_EQ(rig.settings.string("capsule.lang"), c.lang);
    // The global edition's capsule reads English whatever is stored.
    EXPECT_EQ(SkinBridge::lang(rig.settings), Edition::current().isGlobal() ? "en" : c.lang);
    EXPECT_EQ(rig.skinPage.countContaining("setLang('" + c.lang + "')"), 1) << "the capsule's page gets it";
  }
}

// The cases share one rig and build on each other, so their order matters: minus1 undoes plus1,
// saveVol keeps the 30 that volume set, keysRemove follows keysSetUp, and finish ends the run
// before test starts a new one.
TEST_F(ControlWindowControllerTest, SimpleActionsReachTheirParts) {
  makeReady();
  rig.engine.handle(command::Start{10, std::nullopt});
  // Moves the capsule off its default place, so that resetPos has something to undo; the assertion
  // after place() makes sure the move took effect.
  rig.settings.set("pos.PROJECTOR", nlohmann::json{100.0, 200.0});
  rig.overlay->place();
  ASSERT_NE(rig.overlay->pos(), CapsulePos{});
  rig.useSession(test::gnomeWayland());
  struct Case {
    std::string action;
    std::optional<nlohmann::json> value;
    std::function<void()> check;
  };
  // The repeated actions show what happens to odd values. An unknown chime or placement keeps the
  // last good one. For musicOn, false and 0 switch off, while a missing value and the text "off"
  // switch on.
  const Case cases[] = {
      {"plus1", {}, [&] { EXPECT_EQ(snap().end, rig.t0 + 11 * 60); }},
      {"minus1", {}, [&] { EXPECT_EQ(snap().end, rig.t0 + 10 * 60); }},
      {"chime", "tink", [&] { EXPECT_EQ(rig.chime->kind(), ChimeKind::tink); }},
      {"chime", "bell", [&] { EXPECT_EQ(rig.chime->kind(), ChimeKind::tink); }},
      {"chime", 2, [&] { EXPECT_EQ(rig.chime->kind(), ChimeKind::tink); }},
      {"hear", {}, [&] { EXPECT_EQ(rig.chimePlayer->played, std::vector{ChimeKind::tink}); }},
      {"placement", "corner",
       [&] { EXPECT_EQ(rig.ytPlayer->placement(), YouTubePlayerWindow::Placement::corner); }},
      {"placement", "top", [&] { EXPECT_EQ(rig.ytPlayer->placement(), YouTubePlayerWindow::Placement::corner); }},
      {"musicOn", false, [&] { EXPECT_FALSE(rig.playlist->enabled()); }},
      {"musicOn", {}, [&] { EXPECT_TRUE(rig.playlist->enabled()); }},
      {"musicOn", 0, [&] { EXPECT_FALSE(rig.playlist->enabled()); }},
      {"musicOn", "off", [&] { EXPECT_TRUE(rig.playlist->enabled()); }},
      {"volume", 30, [&] { EXPECT_EQ(rig.playlist->baseVolume(), 30); }},
      {"saveVol", {}, [&] { EXPECT_EQ(rig.playlist->defaultVolume(), 30); }},
      {"showCap", {},
       [&] {
         // The capsule has to be minimized before the message goes out, so this case posts for
         // itself and the loop below skips its post.
         rig.capsule->perform(CapsuleControls::Action::minimize);
         ASSERT_TRUE(rig.capsule->mini());
         post("showCap");
         EXPECT_FALSE(rig.capsule->mini());
       }},
      {"resetPos", {},
       [&] {
         EXPECT_EQ(rig.overlay->pos(), CapsulePos{});
         // The default place is written to the settings over the stored 100, 200; the entry is not
         // removed.
         EXPECT_EQ(rig.settings.value("pos.PROJECTOR"), (nlohmann::json{24.0, 14.0}));
       }},
      {"login", {}, [&] { EXPECT_EQ(rig.login.shows, 1); }},
      {"menu", {}, [&] { EXPECT_EQ(rig.shell.calls, std::vector<std::string>{"popUpMenu"}); }},
      {"keysSetUp", {}, [&] { EXPECT_TRUE(rig.shortcutSetup->isSetUp()); }},
      {"keysRemove", {}, [&] { EXPECT_TRUE(rig.customShortcuts.entries.empty()); }},
      {"quit", {}, [&] { EXPECT_EQ(rig.shell.calls, std::vector<std::string>{"quit"}); }},
      {"feedback", {},
       [&] {
         const auto mail = Feedback::currentURL();
         ASSERT_TRUE(mail);
         EXPECT_TRUE(mail->starts_with("mailto:"));
         EXPECT_EQ(rig.shell.calls, std::vector<std::string>{"openURI " + *mail});
       }},
      {"finish", {}, [&] { EXPECT_EQ(snap().phase, Phase::hidden); }},
      {"test", {},
       [&] {
         // The one-minute trial: the end lies 60 seconds after the start, and the settings
         // remember that it was tried.
         EXPECT_EQ(snap().end, rig.t0 + 60);
         EXPECT_EQ(snap().label, loc("시험", "Test"));
         EXPECT_EQ(rig.settings.boolean("practice.tested"), true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action + " " + (c.value ? c.value->dump() : ""));
    // The checks compare the whole list of calls, so those of earlier cases must be gone.
    rig.shell.calls.clear();
    if (c.action != "showCap") post(c.action, c.value);
    c.check();
    // This also empties the page's scripts, so a push left from one case cannot satisfy the next.
    EXPECT_FALSE(takePushes().empty()) << "every message pushes the state";
  }
}

TEST_F(ControlWindowControllerTest, EveryMessageButSizeAndVolumeIsLoggedAndPushesTheState) {
  makeReady();
  // Capturing starts after makeReady(), which keeps the "ready" line out of the text searched
  // below.
  const test::DiagCapture diag;
  // No such action exists among the parts, yet the message is logged and pushes the state like the
  // others.
  post("dance", 3);
  post("lang", "en");
  post("start", nlohmann::json{{"min", 45}});
  post("finish");
  post("size", 80);
  post("volume", 40);
  // A page's text cannot start a line of its own.
  post("url", "nope\n1999-01-01T00:00:00Z 주소 저장 id=forged");
  post("x\n1999-01-01T00:00:00Z ui", 1);
  // Eight messages, each in a turn of its own, give eight pushes; size and volume are left out of
  // the log but not out of this count.
  EXPECT_EQ(takePushes().size(), 8u);
  const std::string written = diag.written();
  // A raw line break from the page would make the rest of its text look like a log entry with its
  // own time.
  EXPECT_EQ(written.find("\n1999-"), std::string::npos) << written;
  // Values are written as JSON, which turns a line break into the two characters \n. A plain
  // action name stands bare, one with a line break is quoted the same way. Without a value the
  // line ends in a space after the name.
  for (const char* line : {" ui dance 3\n", " ui lang \"en\"\n", " ui start {\"min\":45}\n", " ui finish \n",
                           " ui url \"nope\\n1999-01-01T00:00:00Z 주소 저장 id=forged\"\n",
                           " ui \"x\\n1999-01-01T00:00:00Z ui\" 1\n"})
    EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
  EXPECT_EQ(written.find("ui size"), std::string::npos);
  EXPECT_EQ(written.find("ui volume"), std::string::npos);
}

// Both messages are dropped during a run, not kept for later: after Finish the source is still
// youtube until a new message changes it.
TEST_F(ControlWindowControllerTest, MusicSourceAndFolderWaitUntilThePracticeIsOver) {
  makeReady();
  rig.engine.handle(command::Start{10, std::nullopt});
  post("musicSource", "files");
  post("chooseFolder");
  EXPECT_EQ(rig.musicHub->kind(), MusicSourceKind::youtube);
  EXPECT_FALSE(surface.chooser);

  rig.engine.handle(command::Finish{});
  // An unknown source name leaves the current one in place, even when a change is allowed.
  post("musicSource", "cassette");
  EXPECT_EQ(rig.musicHub->kind(), MusicSourceKind::youtube);
  post("musicSource", "files");
  EXPECT_EQ(rig.musicHub->kind(), MusicSourceKind::files);
  EXPECT_EQ(rig.settings.string("music.source"), "files");
  post("musicSource", "youtube");
  EXPECT_EQ(rig.musicHub->kind(), MusicSourceKind::youtube);
}

TEST_F(ControlWindowControllerTest, ChosenFolderBecomesTheMusicSource) {
  // As the launch joins them, so the playlist follows the source.
  rig.musicHub->attach(rig.playlist, [](const std::string&, PlaylistController::TitleDone done) { done(std::nullopt); });
  makeReady();
  post("chooseFolder");
  ASSERT_TRUE(surface.chooser);
  // Removes the push that the chooseFolder message itself caused, so what follows comes from the
  // answer alone.
  takePushes();
  // No folder is the answer of a cancelled chooser. It must neither touch the folder source nor
  // cause a push.
  surface.answerChooser(std::nullopt);
  rig.scheduler.runPending();
  EXPECT_EQ(rig.folder->calls, std::vector<std::string>{}) << "cancelled";
  EXPECT_EQ(takePushes().size(), 0u);

  post("chooseFolder");
  takePushes();
  surface.answerChooser("/home/teacher/Music");
  rig.scheduler.runPending();
  // The folder has to be set before the load, or the playlist would load the source with its
  // previous folder.
  EXPECT_EQ(rig.folder->calls.front(), "setFolder /home/teacher/Music");
  EXPECT_EQ(rig.musicHub->kind(), MusicSourceKind::files);
  EXPECT_EQ(rig.folder->calls.at(1), "load |none|NaN|0") << "the switch makes the playlist load the folder";
  const auto pushes = takePushes();
  // The answer arrives outside any page message, so it has to bring about this push on its own.
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0]["src"]["source"], "files");

  // Already the source: the folder is read again.
  rig.folder->calls.clear();
  post("chooseFolder");
  surface.answerChooser("/home/teacher/Songs");
  // The hub's kind does not change this time, so the reload cannot come from a switch. It happens
  // inside the answer, since no turn of the loop is run in between.
  EXPECT_EQ(rig.folder->calls, (std::vector<std::string>{"setFolder /home/teacher/Songs", "load |none|NaN|0"}))
      << "the playlist reloads the source";
}

// clearURL is true in one push only, or later pushes would empty the field while someone types in
// it. urlError stays in each push until a link is accepted.
TEST_F(ControlWindowControllerTest, LinkResultIsReportedOnceOrHeldAsError) {
  makeReady();
  post("url", "https://youtu.be/dQw4w9WgXcQ");
  EXPECT_EQ(rig.shell.calls, std::vector<std::string>{"applyPlaylistInput https://youtu.be/dQw4w9WgXcQ"});
  auto pushes = takePushes();
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0]["clearURL"], true);
  EXPECT_FALSE(pushes[0].contains("urlError"));
  // refresh() pushes at once, without waiting for a turn of the main loop.
  controller.refresh();
  EXPECT_EQ(takePushes().at(0)["clearURL"], false);

  rig.shell.playlistError = "That is not a YouTube link";
  // A value that is not text is handed on as an empty input, and the shell decides what to report.
  post("url", 5);
  EXPECT_EQ(rig.shell.calls.back(), "applyPlaylistInput ");
  controller.refresh();
  pushes = takePushes();
  // One push from the message and one from refresh(); both must carry the error.
  ASSERT_EQ(pushes.size(), 2u);
  for (const auto& state : pushes) {
    EXPECT_EQ(state["clearURL"], false);
    EXPECT_EQ(state["urlError"], "That is not a YouTube link");
  }

  rig.shell.playlistError.reset();
  post("url", "https://youtu.be/dQw4w9WgXcQ");
  pushes = takePushes();
  EXPECT_FALSE(pushes.at(0).contains("urlError"));
  EXPECT_EQ(pushes.at(0)["clearURL"], true);
}

// 80 is too small and "700" is not a number, so neither reaches the surface.
TEST_F(ControlWindowControllerTest, SizeFitsTheWindowToThePage) {
  makeReady();
  post("size", 80);
  post("size", "700");
  EXPECT_EQ(surface.calls, std::vector<std::string>{});

  post("size", 700);
  // 700 for the page and 28 for the title bar make 728; the top edge stays at 100.
  EXPECT_EQ(surface.current, (Rect{490, 100, 460, 728}));
  post("size", 5000);
  EXPECT_EQ(surface.current, (Rect{490, 54, 460, 876})) << "capped, and moved up to stay on the screen";
  // Four size messages give four pushes, whether or not the window was resized.
  EXPECT_EQ(takePushes().size(), 4u);
}

TEST(ControlWindowFrameTest, FittedFrameKeepsTheTopEdgeAndTheWorkArea) {
  // What the frame adds to the page: nothing in width, 28 in height.
  const Size title{0, 28};
  // The area starts at 30, so its bottom edge is at 930 and not at 900. A mix-up of height and
  // bottom edge would show in the cases below.
  const Rect area{0, 30, 1440, 900};
  struct Case {
    Rect frame;
    double page;
    std::optional<Rect> area;
    std::optional<Rect> fitted;
  };
  // A page of 100 or less, or NaN, gives no frame; 101 gives 101 + 28 = 129. Height is capped at
  // 900 - 24 = 876, and the frame moves up only if it would pass 930: from 100 it goes to 930 -
  // 876 = 54, from 40 it stays, since 916 fits. At 600 a height of 528 would end at 1128, so the
  // top goes to 402. With no known area there is neither cap nor move.
  const Case cases[] = {
      {{490, 100, 460, 628}, 80, area, std::nullopt},
      {{490, 100, 460, 628}, 100, area, std::nullopt},
      {{490, 100, 460, 628}, std::nan(""), area, std::nullopt},
      {{490, 100, 460, 628}, 101, area, Rect{490, 100, 460, 129}},
      {{490, 100, 460, 628}, 400, area, Rect{490, 100, 460, 428}},
      {{490, 100, 460, 628}, 5000, area, Rect{490, 54, 460, 876}},
      {{490, 40, 460, 628}, 5000, area, Rect{490, 40, 460, 876}},
      {{490, 600, 470, 300}, 500, area, Rect{490, 402, 470, 528}},
      {{490, 100, 460, 628}, 5000, std::nullopt, Rect{490, 100, 460, 5028}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ControlWindowController::fittedFrame(c.frame, title, c.page, c.area), c.fitted) << c.page;
}

TEST_F(ControlWindowControllerTest, PushesWaitForTheReadyPage) {
  // The window is opened before the page is ready, so its ticks are already running when "ready"
  // arrives.
  controller.show();
  controller.refresh();
  post("finish");
  scheduler.advance(5);
  EXPECT_EQ(page.scripts, std::vector<std::string>{}) << "not even on the one-second ticks";

  post("ready");
  ASSERT_EQ(takePushes().size(), 2u) << "on ready, and after the message";
  rig.settings.set(ControlState::minutesKey, 30);
  scheduler.advance(3);
  // Three ticks pass, but only the first finds the state changed.
  EXPECT_EQ(takePushes().size(), 1u) << "the ticks go on";
}

// The times advanced are chosen to end between two ticks: after 3.5 seconds the next second
// contains exactly one tick, the fourth.
TEST_F(ControlWindowControllerTest, ShowingLooksEverySecondAndPushesWhatChangedUntilTheWindowCloses) {
  makeReady();
  controller.show();
  EXPECT_EQ(rig.login.refreshes, 1);
  EXPECT_EQ(surface.calls, std::vector<std::string>{"present"});
  EXPECT_TRUE(controller.isOpen());
  // Showing pushes immediately, without waiting for the first tick.
  EXPECT_EQ(takePushes().size(), 1u);
  scheduler.advance(3.5);
  EXPECT_EQ(takePushes().size(), 0u) << "nothing changed";

  // Changed elsewhere (the tray): the next second brings it, once.
  rig.settings.set(ControlState::minutesKey, 30);
  scheduler.advance(1);
  const auto pushes = takePushes();
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0]["minutes"], 30);
  scheduler.advance(2);
  EXPECT_EQ(takePushes().size(), 0u);

  surface.close();
  EXPECT_FALSE(controller.isOpen());
  EXPECT_EQ(rig.shell.calls, std::vector<std::string>{}) << "focus goes back on the next turn";
  // This is the fixture's scheduler, the one the controller was given, not the rig's.
  scheduler.runPending();
  EXPECT_EQ(rig.shell.calls, std::vector<std::string>{"returnFocus"});
  rig.settings.set(ControlState::minutesKey, 25);
  scheduler.advance(5);
  EXPECT_EQ(takePushes().size(), 0u);
  // Closing has to cancel the timer; a tick that merely did nothing would still be counted here.
  EXPECT_EQ(scheduler.pending(), 0u);

  controller.show();
  controller.show();
  EXPECT_EQ(takePushes().size(), 2u) << "each show pushes the whole state";
  EXPECT_EQ(scheduler.pending(), 1u) << "two shows, one timer";
}

TEST_F(ControlWindowControllerTest, DeadPageIsReloadedAndGetsNoStateUntilItIsReadyAgain) {
  makeReady();
  controller.show();
  takePushes();
  const test::DiagCapture diag;
  // The callback through which a page reports that its web process has ended. The log text
  // expected next says that the window's web process ended and is being loaded again.
  page.onTerminated();
  EXPECT_NE(diag.written().find("창 웹 프로세스 종료 → 다시 불러옴"), std::string::npos);
  EXPECT_EQ(page.reloads, 1);
  EXPECT_FALSE(controller.ready());
  // The window is still open, so the ticks and the refresh would both push if the ready flag had
  // survived.
  scheduler.advance(3);
  controller.refresh();
  EXPECT_EQ(page.scripts, std::vector<std::string>{});

  post("ready");
  EXPECT_TRUE(controller.ready());
  // As with a first "ready": one push for the announcement and one in the turn after the message.
  EXPECT_EQ(takePushes().size(), 2u);
}

// Each advance stops just short of a step and then just past it, which pins the waits at about 1
// second, then 0.8, then 4. The second and third waits begin with the page's answer to the step
// before, so an unanswered question stops the sequence.
TEST_F(ControlWindowControllerTest, SelfTestPastesSavesAndStartsTheTest) {
  // The controller is already built at this point, so the variable must be read later than in its
  // constructor.
  const test::ScopedEnv selfTest("TAVI_SELFTEST", "1");
  const test::DiagCapture diag;
  post("ready");
  EXPECT_NE(diag.written().find("자체 시험 시작"), std::string::npos);
  EXPECT_EQ(surface.calls, std::vector<std::string>{"present"});

  scheduler.advance(0.9);
  EXPECT_TRUE(page.questions.empty());
  scheduler.advance(0.2);
  // The window hands keyboard focus to the page before the script focuses the field, as the paste
  // key goes to whatever has the focus.
  EXPECT_EQ(surface.calls, (std::vector<std::string>{"present", "focusPage"}));
  ASSERT_EQ(page.questions.size(), 1u);
  EXPECT_NE(page.questions[0].first.find("getElementById('url').focus()"), std::string::npos);
  page.answer("url");
  EXPECT_NE(diag.written().find("자체 시험: 포커스 \"url\"\n"), std::string::npos);
  // The key is pressed only once the page has said which element is focused.
  EXPECT_EQ(surface.calls.back(), "pressPasteKey");

  scheduler.advance(0.7);
  EXPECT_TRUE(page.questions.empty());
  scheduler.advance(0.2);
  ASSERT_EQ(page.questions.size(), 1u);
  EXPECT_NE(page.questions[0].first.find("getElementById('save').click()"), std::string::npos);
  page.answer("https://youtu.be/dQw4w9WgXcQ");
  EXPECT_NE(diag.written().find("자체 시험: Ctrl+V로 들어간 주소 \"https://youtu.be/dQw4w9WgXcQ\", 저장 누름\n"),
            std::string::npos);

  scheduler.advance(3.9);
  EXPECT_TRUE(page.questions.empty());
  scheduler.advance(0.2);
  ASSERT_EQ(page.questions.size(), 1u);
  EXPECT_EQ(page.questions[0].first, "document.getElementById('test').click()");
  // The step is logged after the page has answered, not when the click is sent.
  EXPECT_EQ(diag.written().find("1분 시험 실습 누름"), std::string::npos);
  page.answer(nullptr);
  EXPECT_NE(diag.written().find("자체 시험: 1분 시험 실습 누름\n"), std::string::npos);
}

// One controller gets "ready" three times, each under another value; ten seconds are well past the
// first step's wait of one second.
TEST_F(ControlWindowControllerTest, SelfTestNeedsTheVariable) {
  for (const char* flag : {"0", "yes", ""}) {
    const test::ScopedEnv selfTest("TAVI_SELFTEST", flag);
    const test::DiagCapture diag;
    post("ready");
    scheduler.advance(10);
    EXPECT_EQ(diag.written().find("자체 시험"), std::string::npos) << flag;
    EXPECT_TRUE(page.questions.empty());
  }
}

// The controller lives on the heap here so that it can go while the page, surface and scheduler it
// used stay alive.
TEST_F(ControlWindowControllerTest, AnswersAfterTheControllerIsGoneAreDropped) {
  auto early = std::make_unique<ControlWindowController>(rig.parts(), page, surface, clipboard, scheduler);
  page.post({{"a", "ready"}});
  // Leaves a chooser answer outstanding; closing the window two lines on leaves the focus return
  // waiting for the next turn. Both fall due after the controller is destroyed.
  early->chooseMusicFolder();
  early->show();
  surface.close();
  early.reset();
  // The handler must be taken off the page, or a late message would call into a destroyed object.
  EXPECT_FALSE(page.onMessage);
  surface.answerChooser("/music");
  scheduler.advance(5);
  EXPECT_EQ(rig.folder->calls, std::vector<std::string>{});
  // An empty list means that the waiting returnFocus was dropped too.
  EXPECT_EQ(rig.shell.calls, std::vector<std::string>{});
}

TEST_F(ControlWindowControllerTest, SlideLinkMessagesReachTheirSectionAndEveryPushCarriesIt) {
  makeReady();
  // The link scheme depends on the edition this is built for, so the expected links are put
  // together from it.
  const std::string scheme = Edition::current().isGlobal() ? "velmora" : "daveviduz";
  post("linkMake", nlohmann::json{{"min", 25}, {"label", "토론"}});
  post("linkTry", "made");
  post("linkButton", "finish");
  const auto pushes = takePushes();
  ASSERT_EQ(pushes.size(), 3u);
  // The label is percent-encoded as UTF-8: two syllables of three bytes each become six escapes.
  EXPECT_EQ(pushes[0]["links"]["made"]["url"], scheme + "://start?min=25&label=%ED%86%A0%EB%A1%A0");
  // "made" stands for the link that linkMake has just put together, and trying it hands that same
  // link to the shell.
  EXPECT_EQ(rig.shell.calls, std::vector<std::string>{"openLink " + scheme + "://start?min=25&label=%ED%86%A0%EB%A1%A0"});
  ASSERT_EQ(clipboard.puts.size(), 1u);
  EXPECT_EQ(clipboard.puts[0].first, scheme + "://finish");
  // The notice about the copy belongs to the push after linkButton, the third of the three.
  EXPECT_TRUE(pushes[2]["links"].contains("notice"));
  EXPECT_EQ(pushes[2]["links"]["ready"].size(), 10u);
  // The engine only hears of a link through the application's link path.
  EXPECT_EQ(snap().phase, Phase::hidden);

  // A checked link is only read, never run.
  post("linkCheck", scheme + "://start?min=200");
  const auto checked = takePushes();
  ASSERT_EQ(checked.size(), 1u);
  EXPECT_EQ(checked[0]["links"]["check"]["kind"], "error");
  // The text has to name the refused number, 200, which lies above the 180 minutes a start allows.
  EXPECT_NE(checked[0]["links"]["check"]["text"].get<std::string>().find("200"), std::string::npos);
  EXPECT_EQ(rig.shell.calls.size(), 1u);
  EXPECT_EQ(snap().phase, Phase::hidden);
}

// "Copy link" then a paste into the music field by mistake: the log that records it must not keep
// the key to the timer.
TEST_F(ControlWindowControllerTest, APastedPairingLinkLeavesItsTokenOutOfTheLog) {
  makeReady();
  const test::DiagCapture diag;
  post("remoteOn", true);
  const std::string link = rig.remote.pairingLink().value_or("");
  const std::string token = link.substr(link.find('#') + 1);
  // Guards the cut above: with no '#' in the link, npos + 1 wraps to 0 and the token would be the
  // whole link.
  ASSERT_EQ(token.size(), 43u) << link;
  post("url", link);
  // The token also stands bare here, so hiding only the part behind the link's '#' would not be
  // enough.
  post("url", link + " " + token);
  const std::string written = diag.written();
  // Makes sure the messages were logged at all; otherwise the token's absence would say nothing.
  EXPECT_NE(written.find("ui url"), std::string::npos) << written;
  EXPECT_EQ(written.find(token), std::string::npos) << written;
}

TEST_F(ControlWindowControllerTest, PhoneRemoteMessagesReachTheRemoteAndEveryPushCarriesItsSection) {
  makeReady();
  const test::DiagCapture diag;
  post("remoteOn", true);
  auto pushes = takePushes();
  ASSERT_EQ(pushes.size(), 1u);
  nlohmann::json remote = pushes[0]["remote"];
  const std::string link = rig.remote.pairingLink().value_or("");
  ASSERT_TRUE(link.starts_with("http://192.168.0.23:47230/#")) << link;
  const std::string token = link.substr(link.find('#') + 1);
  // The whole section is compared, so an extra key such as a notice would fail here.
  EXPECT_EQ(remote, (nlohmann::json{{"on", true},
                                    {"link", link},
                                    {"qr", QrCode::of(link)->dataURL()},
                                    {"addresses", {"192.168.0.23", "fd12:3456:789a::1"}},
                                    {"port", 47230},
                                    {"loopbackOnly", false},
                                    {"failed", false}}));

  post("remoteCopy");
  ASSERT_EQ(clipboard.puts.size(), 1u);
  EXPECT_EQ(clipboard.puts[0], (std::pair<std::string, std::optional<std::string>>{link, std::nullopt}));
  EXPECT_EQ(takePushes().at(0)["remote"]["notice"], loc("링크를 복사했어요", "Link copied"));

  post("remoteNewCode");
  remote = takePushes().at(0)["remote"];
  // A new code also cuts off the phones that are connected with the old one.
  EXPECT_EQ(rig.remoteServer.streamsClosed, 1);
  EXPECT_NE(remote["link"], link) << "a new token";
  EXPECT_EQ(remote["link"], rig.remote.pairingLink().value_or(""));
  EXPECT_EQ(remote["qr"], QrCode::of(remote["link"].get<std::string>())->dataURL());
  EXPECT_NE(remote["notice"].get<std::string>().find(loc("새 코드", "New code")), std::string::npos);

  // Only a Boolean switches it.
  for (const nlohmann::json& odd : {nlohmann::json("off"), nlohmann::json(0), nlohmann::json()}) post("remoteOn", odd);
  EXPECT_TRUE(rig.remote.on());
  // Throws away the pushes of the three odd messages, so at(0) below is the one after the address
  // change.
  takePushes();

  // Only loopback left: said so, and the link names this computer.
  rig.networkAddresses.list.clear();
  // No message tells of the lost addresses, so the faces are marked by hand to get a redraw.
  rig.faces.mark();
  rig.scheduler.runPending();
  remote = takePushes().at(0)["remote"];
  EXPECT_EQ(remote["loopbackOnly"], true);
  EXPECT_EQ(remote["addresses"], nlohmann::json::array());
  EXPECT_TRUE(remote["link"].get<std::string>().starts_with("http://127.0.0.1:47230/#")) << remote["link"];

  post("remoteOn", false);
  remote = takePushes().at(0)["remote"];
  EXPECT_FALSE(rig.remoteServer.listening());
  // When off, the section keeps its keys with empty values, but the port is left out.
  EXPECT_EQ(remote, (nlohmann::json{{"on", false}, {"link", ""}, {"qr", ""}, {"addresses", nlohmann::json::array()},
                                    {"loopbackOnly", false}, {"failed", false}}));
  post("remoteCopy");
  post("remoteNewCode");
  EXPECT_EQ(clipboard.puts.size(), 1u) << "nothing to copy while off";
  // The count is still 1 from the earlier new code, so asking for one while off did nothing.
  EXPECT_EQ(rig.remoteServer.streamsClosed, 1);

  // Every port taken: the section says so until the remote listens or is switched off.
  rig.remoteServer.refuse = true;
  post("remoteOn", true);
  EXPECT_EQ(takePushes().back()["remote"]["failed"], true);
  rig.remoteServer.refuse = false;
  post("remoteOn", true);
  EXPECT_EQ(takePushes().back()["remote"]["failed"], false);
  // This looks for the first token, taken from the link before a new code replaced it.
  EXPECT_EQ(diag.written().find(token), std::string::npos) << "the token is never logged";
}

TEST_F(ControlWindowControllerTest, AVolumeMessageSendsThePageAtMostOneStateAndRedrawsTheTrayOnce) {
  makeReady();
  // As the launch wires them: the volume's own report marks the faces too.
  rig.playlist->onVolume = [this](int) { rig.faces.mark(); };
  int trayRedraws = 0;
  // Stands in for the tray as one more face, redrawn in the same turn as the control page.
  rig.faces.join([&] { ++trayRedraws; });

  post("volume", 40);
  const auto pushes = takePushes();
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0]["opt"]["volume"], 40);
  // The message and the volume's report both mark the faces, and the marks before a turn merge
  // into a single redraw.
  EXPECT_EQ(trayRedraws, 1);

  // A drag sends several values in one turn: the page gets the last one, once.
  for (int volume : {41, 42, 43}) page.post({{"a", "volume"}, {"v", volume}});
  EXPECT_EQ(page.scripts, std::vector<std::string>{}) << "nothing inside the turn";
  // One turn for all three messages; calling post() would have run a turn after each and hidden
  // the merging.
  rig.scheduler.runPending();
  const auto dragged = takePushes();
  ASSERT_EQ(dragged.size(), 1u);
  EXPECT_EQ(dragged[0]["opt"]["volume"], 43);
  EXPECT_EQ(trayRedraws, 2);
}
