/*
 * Checks the scripts SkinBridge sends to the page and the messages it takes back. Until the page
 * posts ready, state calls wait in a queue, pointer calls are dropped and the unit goes out at
 * once. The bridge also remembers the latest state, so that a page reloaded after its process
 * ended can be brought up to date. FakePage records scripts in order and holds questions until a
 * test answers them, so the tests can compare exact script text and order, or parse the JSON
 * inside.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Edition.h"
#include "base/JsonSettingsStore.h"
#include "capsule/SkinBridge.h"
#include "tests/support/DiagCapture.h"
#include "tests/support/FakePage.h"
#include "timer/ClockText.h"

using namespace tavi;

namespace {

using Scripts = std::vector<std::string>;

const nlohmann::json readyMessage = {{"type", "ready"}};

// The language the bridge queues at construction: the stored one, or the edition's.
std::string startLang() {
  // Holds only for settings without a stored language, as in a fresh fixture.
  return Edition::current().isGlobal() ? "tavi.setLang&&tavi.setLang('en')" : "tavi.setLang&&tavi.setLang('ko')";
}

// The JSON between a script's fixed start and end.
nlohmann::json jsonIn(const std::string& script, const std::string& prefix, const std::string& suffix) {
  EXPECT_EQ(script.substr(0, prefix.size()), prefix) << script;
  EXPECT_GE(script.size(), prefix.size() + suffix.size()) << script;
  EXPECT_EQ(script.substr(script.size() - suffix.size()), suffix) << script;
  // What is left must parse as one JSON value. Text that broke out of its string would make parse
  // throw or give a different value.
  return nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - suffix.size()));
}

nlohmann::json renderPayload(const std::string& script) { return jsonIn(script, "tavi.render(", ")"); }

struct SkinBridgeTest : testing::Test {
  // Drops what the page got so far and marks it ready.
  void makeReady() {
    bridge.handleMessage(readyMessage);
    // Drops the unit and the queued language sent on ready, so tests see only what their own calls
    // cause.
    page.scripts.clear();
  }
  // The one script a call sent to the ready page.
  std::string sentBy(const std::function<void()>& call) {
    page.scripts.clear();
    call();
    EXPECT_EQ(page.scripts.size(), 1u);
    // The check above does not stop the test, so an empty list must be handled here before back()
    // is called on it.
    return page.scripts.empty() ? "" : page.scripts.back();
  }

  JsonSettingsStore settings;
  test::FakePage page;
  // Comes last because it is built from the page and the settings. Its construction already queues
  // the language, before a test has done anything.
  SkinBridge bridge{page, settings};
};

// Has no end time, so the payload carries neither "end" nor "mark".
Snapshot running(int remain) { return Snapshot{.phase = Phase::run, .remain = remain}; }

}  // namespace

TEST_F(SkinBridgeTest, BeforeTheFirstReadyStateCallsQueueAndPointerCallsAreDropped) {
  bridge.setLang("en");
  bridge.receive(running(20), Cue{CueKind::start, 0, std::nullopt});
  bridge.music("playing");
  bridge.song("Title");
  bridge.setMini(true);
  bridge.setVolume(40);
  bridge.setHover(true);
  bridge.pointer(3, 4);
  bridge.slide(true);
  bridge.setUnit(2);
  std::string answer = "unanswered";
  bridge.hit(1, 2, [&](std::string text) { answer = std::move(text); });

  // The page cannot be asked yet, so hit answers at once with an empty text instead of leaving the
  // caller waiting.
  EXPECT_EQ(answer, "");
  EXPECT_TRUE(page.questions.empty());
  // The unit skips the queue and goes out at once; "window.tavi&&" keeps the script harmless while
  // the page has not yet defined tavi.
  EXPECT_EQ(page.scripts, Scripts{"window.tavi&&tavi.setUnit(2.0)"});
  EXPECT_FALSE(bridge.ready());

  page.scripts.clear();
  // Hover, pointer and slide calls made earlier do not turn up after this, as they were dropped.
  // The language appears twice: once queued at construction, once from the setLang call.
  bridge.handleMessage(readyMessage);
  EXPECT_TRUE(bridge.ready());
  // The current unit, then the queue in call order; a first load gets no replay.
  EXPECT_EQ(page.scripts, (Scripts{
                              "tavi.setUnit(2.0)",
                              startLang(),
                              "tavi.setLang&&tavi.setLang('en')",
                              R"(tavi.render({"cue":"start","phase":"run","remain":20}))",
                              "tavi.music&&tavi.music('playing')",
                              R"(tavi.song&&tavi.song(["Title"][0]))",
                              "tavi.mini&&tavi.mini(true)",
                              "tavi.setVolume&&tavi.setVolume(40)",
                          }));
}

TEST_F(SkinBridgeTest, ReadyPageGetsEveryCallAtOnce) {
  makeReady();
  EXPECT_EQ(sentBy([&] { bridge.setHover(false); }), "tavi.hover&&tavi.hover(false)");
  EXPECT_EQ(sentBy([&] { bridge.slide(true); }), "tavi.slide&&tavi.slide(true)");
  EXPECT_EQ(sentBy([&] { bridge.setMini(false); }), "tavi.mini&&tavi.mini(false)");
  EXPECT_EQ(sentBy([&] { bridge.music("fading"); }), "tavi.music&&tavi.music('fading')");

  std::string answer;
  bridge.hit(12.5, 3, [&](std::string text) { answer = std::move(text); });
  ASSERT_EQ(page.questions.size(), 1u);
  // Unlike the other calls, this one has no "tavi.hit&&" in front, and whole numbers still get
  // their ".0".
  EXPECT_EQ(page.questions[0].first, "tavi.hit(12.5,3.0)");
  page.questions[0].second("plus1");
  EXPECT_EQ(answer, "plus1");
}

TEST_F(SkinBridgeTest, NumbersKeepAFractionalPartAndRoundTrip) {
  // The text has just enough digits to read back as the same double, a ".0" on whole numbers, and
  // no exponent, even for 1e21.
  const std::pair<double, std::string> cases[] = {
      {1, "1.0"}, {1.25, "1.25"}, {0.1, "0.1"}, {-2, "-2.0"}, {1.0 / 3, "0.3333333333333333"}, {1e21, "1000000000000000000000.0"},
  };
  for (const auto& [unit, text] : cases) {
    bridge.setUnit(unit);
    EXPECT_EQ(page.scripts.back(), "window.tavi&&tavi.setUnit(" + text + ")");
    EXPECT_EQ(bridge.unit(), unit);
  }
}

TEST_F(SkinBridgeTest, PointerIsRoundedAndSentOnlyWhenItMoves) {
  makeReady();
  // The starting place counts as already sent.
  bridge.pointer(-1.4, -0.6);
  // This rounds to (10, 21), and so does the next point, which is therefore not sent. In the last
  // one the halves round away from zero: 2.5 to 3 and -2.5 to -3.
  bridge.pointer(10.4, 20.6);
  bridge.pointer(10.2, 21.4);
  bridge.pointer(2.5, -2.5);
  EXPECT_EQ(page.scripts, (Scripts{
                              "tavi.pointer&&tavi.pointer(10.0,21.0)",
                              "tavi.pointer&&tavi.pointer(3.0,-3.0)",
                          }));
}

TEST_F(SkinBridgeTest, VolumeIsClampedAndLanguageIsEnglishOrKorean) {
  makeReady();
  const std::pair<int, std::string> volumes[] = {{150, "100"}, {-3, "0"}, {42, "42"}};
  for (const auto& [volume, sent] : volumes)
    EXPECT_EQ(sentBy([&] { bridge.setVolume(volume); }), "tavi.setVolume&&tavi.setVolume(" + sent + ")");

  // Only the exact text "en" means English; other codes, and "EN" in capitals, become Korean. The
  // edition plays no part in this call.
  const std::pair<std::string, std::string> langs[] = {{"fr", "ko"}, {"en", "en"}, {"EN", "ko"}, {"ko", "ko"}};
  for (const auto& [lang, sent] : langs)
    EXPECT_EQ(sentBy([&] { bridge.setLang(lang); }), "tavi.setLang&&tavi.setLang('" + sent + "')");
}

TEST_F(SkinBridgeTest, StoredLanguageCountsOnlyInTheKoreanEdition) {
  const std::pair<std::optional<nlohmann::json>, std::string> cases[] = {
      {std::nullopt, "ko"}, {"en", "en"}, {"fr", "ko"}, {"ko", "ko"}, {1, "ko"},
  };
  // The settings carry over between rounds, so the case without a value has to remove the key. A
  // stored number counts like a missing value.
  for (const auto& [stored, korean] : cases) {
    if (stored)
      settings.set("capsule.lang", *stored);
    else
      settings.remove("capsule.lang");
    EXPECT_EQ(SkinBridge::lang(settings), Edition::current().isGlobal() ? "en" : korean)
        << (stored ? stored->dump() : "none");
  }

  SkinBridge::setLangSetting(settings, "en");
  EXPECT_EQ(settings.string("capsule.lang"), "en");
  // The value is reduced to "en" or "ko" before it is stored, so an unknown code never reaches the
  // settings.
  SkinBridge::setLangSetting(settings, "de");
  EXPECT_EQ(settings.string("capsule.lang"), "ko");
  // Storing sends nothing; the caller follows with setLang.
  EXPECT_EQ(page.scripts, Scripts{});
}

TEST_F(SkinBridgeTest, RenderPayloadHoldsTheSnapshotAndTheCue) {
  makeReady();
  const bool global = Edition::current().isGlobal();
  // The expected text comes from formatClockDisplay too, so the test does not depend on the time
  // zone it runs in.
  const Date end = 1'700'000'040;
  struct Case {
    Snapshot snap;
    std::optional<Cue> cue;
    nlohmann::json expected;
  };
  const Case cases[] = {
      {running(20), std::nullopt, {{"phase", "run"}, {"remain", 20}}},
      {Snapshot{.phase = Phase::end, .end = end, .remain = 0, .label = "토론"},
       Cue{CueKind::end, end, std::nullopt},
       {{"phase", "end"}, {"remain", 0}, {"end", formatClockDisplay(end)}, {"label", "토론"}, {"cue", "end"}}},
      {running(5),
       Cue{CueKind::changed, 0, -1},
       {{"phase", "run"}, {"remain", 5}, {"cue", "changed"}, {"delta", global ? "\u22121 min" : "\u22121분"}}},
      {running(5),
       Cue{CueKind::changed, 0, 2},
       {{"phase", "run"}, {"remain", 5}, {"cue", "changed"}, {"delta", global ? "+2 min" : "+2분"}}},
      // A delta only counts on a change.
      {running(5), Cue{CueKind::warn5, 0, 3}, {{"phase", "run"}, {"remain", 5}, {"cue", "warn5"}}},
      {running(5), Cue{CueKind::changed, 0, std::nullopt}, {{"phase", "run"}, {"remain", 5}, {"cue", "changed"}}},
  };
  for (const auto& c : cases) {
    bridge.receive(c.snap, c.cue);
    ASSERT_FALSE(page.scripts.empty());
    // Compares parsed JSON, so neither key order nor spacing matters here; the exact text is
    // checked once, after the loop.
    EXPECT_EQ(renderPayload(page.scripts.back()), c.expected) << page.scripts.back();
  }
  // Compact: no space anywhere.
  EXPECT_EQ(page.scripts.front(), R"(tavi.render({"phase":"run","remain":20}))");
}

TEST_F(SkinBridgeTest, MarkIsTheEndShiftInWholeMinutes) {
  makeReady();
  const Date prevEnd = 1'700'000'000;
  // The shift in seconds is divided by 60 and rounded, halves away from zero: 89 gives 1, and
  // -150, which is -2.5 minutes, gives -3. Shifts that round to zero, such as 29 and -29, leave
  // the mark out. The minus is U+2212, not a hyphen.
  const std::pair<double, std::optional<std::string>> cases[] = {
      {89, "+1"}, {29, std::nullopt}, {30, "+1"}, {-150, "\u22123"}, {-29, std::nullopt}, {600, "+10"},
  };
  for (const auto& [shift, mark] : cases) {
    bridge.receive(Snapshot{.phase = Phase::run, .end = prevEnd + shift, .prevEnd = prevEnd, .remain = 9},
                   std::nullopt);
    const auto payload = renderPayload(page.scripts.back());
    if (mark)
      EXPECT_EQ(payload.value("mark", ""), *mark) << shift;
    else
      EXPECT_FALSE(payload.contains("mark")) << shift;
  }
  // Without an end there is nothing to compare.
  bridge.receive(Snapshot{.phase = Phase::hidden, .prevEnd = prevEnd}, std::nullopt);
  EXPECT_EQ(page.scripts.back(), R"(tavi.render({"phase":"hidden","remain":0}))");
}

TEST_F(SkinBridgeTest, LabelsAndTitlesTravelAsJsonStrings) {
  makeReady();
  // Quotes, brackets, markup and a line separator, each of which could end a carelessly built
  // string early and let the rest run as script.
  const std::string texts[] = {"<img src=x onerror=alert(1)>", "');alert(1);('", "\"]);alert(1);//",
                               "두 줄\n</script>\u2028끝"};
  for (const auto& text : texts) {
    bridge.receive(Snapshot{.phase = Phase::run, .remain = 3, .label = text}, std::nullopt);
    EXPECT_EQ(renderPayload(page.scripts.back())["label"], text) << page.scripts.back();
    bridge.song(text);
    // A title is sent as a one-element array that the script indexes with [0], so it gets the same
    // JSON quoting as a label.
    EXPECT_EQ(jsonIn(page.scripts.back(), "tavi.song&&tavi.song(", "[0])"), nlohmann::json::array({text}))
        << page.scripts.back();
  }
}

TEST_F(SkinBridgeTest, TextThatIsNotUtf8SendsNothing) {
  makeReady();
  bridge.receive(running(7), std::nullopt);
  // These two bytes cannot occur in UTF-8, so the text has no JSON form.
  const std::string broken = "\xff\xfe";
  bridge.receive(Snapshot{.phase = Phase::run, .remain = 6, .label = broken}, std::nullopt);
  bridge.song(broken);
  EXPECT_EQ(page.scripts, Scripts{R"(tavi.render({"phase":"run","remain":7}))"});

  // The last good render is what a reloaded page gets back.
  bridge.webProcessTerminated();
  page.scripts.clear();
  bridge.handleMessage(readyMessage);
  // The failed call must not have replaced the remembered render with a broken one or cleared it.
  EXPECT_NE(std::find(page.scripts.begin(), page.scripts.end(), R"(tavi.render({"phase":"run","remain":7}))"),
            page.scripts.end());
}

TEST_F(SkinBridgeTest, ReloadedPageGetsTheLastStateBeforeAnythingNewer) {
  makeReady();
  bridge.setLang("en");
  bridge.setVolume(50);
  bridge.receive(running(10), Cue{CueKind::start, 0, std::nullopt});
  // Replaces the earlier render as the state to replay. Its cue is not kept: the replay below has
  // remain 9 and no "warn10", so a reload does not repeat a cue that is over.
  bridge.receive(running(9), Cue{CueKind::warn10, 0, std::nullopt});
  bridge.music("playing");
  bridge.song("Wind");
  bridge.setMini(true);

  test::DiagCapture diag;
  bridge.webProcessTerminated();
  // Calls from here on wait in the queue again until the new page posts ready.
  EXPECT_FALSE(bridge.ready());
  EXPECT_EQ(page.reloads, 1);
  // Skips the first 20 characters and compares the fixed text after them.
  EXPECT_EQ(diag.written().substr(20), " 캡슐 웹 프로세스 종료 → 다시 불러옴\n");

  // While the page loads: queued behind the replay, pointer calls dropped.
  bridge.setVolume(10);
  bridge.setHover(true);
  page.scripts.clear();
  bridge.handleMessage(readyMessage);

  // The state as it was when the process ended, so the volume is still 50. It goes ahead of the
  // call made while loading.
  const Scripts replayBefore = {"tavi.setLang&&tavi.setLang('en')", "tavi.setVolume&&tavi.setVolume(50)",
                                R"(tavi.render({"phase":"run","remain":9}))", "tavi.music&&tavi.music('playing')",
                                R"(tavi.song&&tavi.song(["Wind"][0]))", "tavi.mini&&tavi.mini(true)"};
  Scripts expected = {"tavi.setUnit(1.0)"};
  expected.insert(expected.end(), replayBefore.begin(), replayBefore.end());
  expected.push_back("tavi.setVolume&&tavi.setVolume(10)");
  // The replay once more, now with the newer volume; repeating a state is harmless.
  Scripts replayAfter = replayBefore;
  // Index 1 is the volume, the one state that changed while the page loaded. The second replay is
  // read from the current state, so it says 10.
  replayAfter[1] = "tavi.setVolume&&tavi.setVolume(10)";
  expected.insert(expected.end(), replayAfter.begin(), replayAfter.end());
  EXPECT_EQ(page.scripts, expected);
}

TEST_F(SkinBridgeTest, ASongLineEmptiedByMusicOffIsNotBroughtBackByAReload) {
  makeReady();
  bridge.music("playing");
  bridge.song("Wind");
  // "off" also makes the bridge forget the song, so the replay has no old title to put back.
  bridge.music("off");
  bridge.webProcessTerminated();
  page.scripts.clear();
  bridge.handleMessage(readyMessage);
  EXPECT_EQ(std::count_if(page.scripts.begin(), page.scripts.end(),
                          [](const std::string& s) { return s.starts_with("tavi.song"); }),
            0);

  // A notice after the music went off shows in the song line, and comes back like a title.
  bridge.song("Folder missing");
  // The notice was set after "off", so it is remembered in its own right.
  bridge.webProcessTerminated();
  page.scripts.clear();
  bridge.handleMessage(readyMessage);
  EXPECT_NE(std::find(page.scripts.begin(), page.scripts.end(), R"(tavi.song&&tavi.song(["Folder missing"][0]))"),
            page.scripts.end());
}

TEST_F(SkinBridgeTest, CrashBeforeTheFirstReadyDropsTheQueueForTheReplay) {
  bridge.song("Wind");
  bridge.setMini(false);
  // The replay takes the queue's place. If the old queue were kept as well, the song and mini
  // calls would reach the page twice.
  bridge.webProcessTerminated();
  bridge.handleMessage(readyMessage);
  // Only the remembered state survives, once: the page had never been ready.
  EXPECT_EQ(page.scripts, (Scripts{"tavi.setUnit(1.0)", startLang(), R"(tavi.song&&tavi.song(["Wind"][0]))",
                                   "tavi.mini&&tavi.mini(false)"}));
}

TEST_F(SkinBridgeTest, PointerIsNotSentAgainAfterAReloadUntilItMoves) {
  makeReady();
  bridge.pointer(5, 5);
  bridge.webProcessTerminated();
  bridge.handleMessage(readyMessage);
  page.scripts.clear();
  // Rounds to (5, 5), the last place sent before the reload. The bridge keeps that place across
  // reloads, so the new page hears nothing until the rounded point changes.
  bridge.pointer(5.2, 4.9);
  EXPECT_EQ(page.scripts, Scripts{});
  bridge.pointer(6, 5);
  EXPECT_EQ(page.scripts, Scripts{"tavi.pointer&&tavi.pointer(6.0,5.0)"});
}

TEST_F(SkinBridgeTest, RectMessageBecomesASkinRect) {
  std::vector<SkinRect> rects;
  bridge.onRect = [&](const SkinRect& rect) { rects.push_back(rect); };

  // The two buttons are squares with side aw and share ay, at x = ax and x = bx; here {5, 12, 20,
  // 20} and {95, 12, 20, 20}.
  bridge.handleMessage({{"type", "rect"}, {"w", 120}, {"h", 44.5}, {"hw", 130}, {"hh", 80}, {"bw", 110},
                        {"bh", 30}, {"mini", true}, {"vx", 10}, {"vy", 50}, {"vw", 90}, {"vh", 12},
                        {"tx", 30}, {"tw", 60}, {"aw", 20}, {"ax", 5}, {"bx", 95}, {"ay", 12}});
  // Missing keys read as zero. With aw at 0 there are no buttons, so the ax given here has no
  // effect; a negative aw, as in the next message, does the same.
  bridge.handleMessage({{"type", "rect"}, {"w", 120}, {"aw", 0}, {"ax", 5}});
  bridge.handleMessage({{"type", "rect"}, {"w", "120"}, {"h", nullptr}, {"mini", "true"}, {"aw", -3}});
  // Lengths no display has, as a page gone wrong posts them, are held to the longest allowed.
  bridge.handleMessage({{"type", "rect"}, {"w", 1e308}, {"h", -1e308}, {"hw", 2147483648.0}, {"vx", -5},
                        {"aw", 1e300}, {"ay", 3}});

  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects[0], (SkinRect{.cap = {120, 44.5},
                                .hover = {130, 80},
                                .bar = {110, 30},
                                .mini = true,
                                .vol = {.pill = {10, 50, 90, 12}, .trackX = 30, .trackW = 60},
                                .adj = {{5, 12, 20, 20}, {95, 12, 20, 20}}}));
  EXPECT_EQ(rects[1], (SkinRect{.cap = {120, 0}}));
  // Values of another type read as zero and false.
  EXPECT_EQ(rects[2], SkinRect{});
  // Values are held between 0 and 10000, so h = -1e308 and vx = -5 both become 0. The missing ax
  // and bx read as 0, which puts both buttons in the same place.
  EXPECT_EQ(rects[3], (SkinRect{.cap = {10000, 0}, .hover = {10000, 0},
                                .adj = {{0, 3, 10000, 10000}, {0, 3, 10000, 10000}}}));
}

TEST_F(SkinBridgeTest, OtherMessagesAreIgnored) {
  int rects = 0;
  bridge.onRect = [&](const SkinRect&) { ++rects; };
  // Not an object, no "type" key, a type that is not text, a different case, an unknown type, and
  // null: none of them may throw, mark the page ready or report geometry.
  const nlohmann::json messages[] = {
      "ready", nlohmann::json::array({"ready"}), {{"kind", "ready"}}, {{"type", 1}}, {{"type", "Ready"}},
      {{"type", "reload"}}, nullptr,
  };
  for (const auto& message : messages) bridge.handleMessage(message);
  EXPECT_FALSE(bridge.ready());
  EXPECT_EQ(rects, 0);
  EXPECT_EQ(page.scripts, Scripts{});

  // Geometry without a listener goes nowhere.
  bridge.onRect = nullptr;
  bridge.handleMessage({{"type", "rect"}, {"w", 1}});
  EXPECT_EQ(rects, 0);
}
