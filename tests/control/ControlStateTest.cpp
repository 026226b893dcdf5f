/*
 * Checks the JSON object that ControlState::build makes for the control page. The tests share one
 * pattern: change a part of the rig through its own interface, build the state again, and compare
 * the keys or values that should have moved. Nothing is carried between builds, so a change has to
 * come before the state() call that is meant to show it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/SettingsCatalogue.h"
#include "control/ControlState.h"
#include "tests/support/AppRig.h"
#include "tests/support/Sessions.h"
#include "timer/ClockText.h"

using namespace tavi;

namespace {

// A fixed zone keeps the expected end time independent of the machine's own. The expectation must
// format with this same calendar, or the two texts can differ.
const Calendar utc{"UTC"};

// Returning a set lets a test compare all keys at once: a missing key fails, and so does an extra
// one, while order doesn't matter.
std::set<std::string> keysOf(const nlohmann::json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

struct ControlStateTest : testing::Test {
  // Builds afresh on each call, so a result held in a variable doesn't follow later changes to the
  // rig.
  nlohmann::json state(bool clearURL = false, const std::optional<std::string>& urlError = std::nullopt) {
    return ControlState::build(rig.parts(), clearURL, urlError, utc);
  }

  // GoogleTest constructs a new fixture for each test, so changes made to the rig in one test
  // don't reach the next.
  test::AppRig rig;
};

}  // namespace

TEST_F(ControlStateTest, HoldsEveryKeyOfThePageAndUrlErrorOnlyWhileHeld) {
  const auto plain = state();
  // The set is exact, so a new top-level key must be added here too. urlError is left out because
  // state() passes nullopt by default.
  EXPECT_EQ(keysOf(plain), (std::set<std::string>{"timer", "login", "music", "chime", "keysFailed", "keys", "clearURL",
                                                  "minutes", "tested", "unfold", "capHidden", "opt", "src",
                                                  "choices"}));
  EXPECT_EQ(plain["choices"], SettingsCatalogue::pageChoices());
  EXPECT_EQ(keysOf(plain["opt"]), (std::set<std::string>{"musicOn", "volume", "volDefault", "placement", "scale",
                                                         "screens", "screen", "lang"}));
  EXPECT_EQ(plain["clearURL"], false);

  const auto withError = state(true, "not a YouTube link");
  EXPECT_EQ(withError["urlError"], "not a YouTube link");
  EXPECT_EQ(withError["clearURL"], true);
}

TEST_F(ControlStateTest, TimerHasEndAndLabelOnlyWhenTheSnapshotHasThem) {
  // Comparing the whole object also proves that end and label are absent, not null.
  EXPECT_EQ(state()["timer"], (nlohmann::json{{"phase", "hidden"}, {"remain", 0}}));

  rig.engine.handle(command::Start{20, "토론"});
  // Start takes minutes and Date counts seconds: 20 * 60 puts the end 1200 seconds after rig.t0.
  const Date end = rig.t0 + 20 * 60;
  EXPECT_EQ(state()["timer"],
            (nlohmann::json{{"phase", "run"}, {"remain", 20}, {"end", formatClockDisplay(end, utc)}, {"label", "토론"}}));

  // Adjusting after the finish gives an end again, but the label from Start is gone.
  rig.engine.handle(command::Finish{});
  rig.engine.handle(command::Adjust{5});
  EXPECT_EQ(keysOf(state()["timer"]), (std::set<std::string>{"phase", "remain", "end"}));
}

TEST_F(ControlStateTest, SettingsGiveMinutesAndTestedWithTheirDefaults) {
  struct Case {
    std::optional<nlohmann::json> stored;
    nlohmann::json minutes;
  };
  // Only whole numbers count: 45.0 is accepted as 45, while 45.5, the string "30" and true fall
  // back to 20, as does an absent setting.
  const Case cases[] = {
      {std::nullopt, 20}, {"30", 20}, {45, 45}, {45.0, 45}, {45.5, 20}, {true, 20},
  };
  for (const auto& c : cases) {
    if (c.stored)
      rig.settings.set("practice.min", *c.stored);
    else
      rig.settings.remove("practice.min");
    EXPECT_EQ(state()["minutes"], c.minutes) << (c.stored ? c.stored->dump() : "absent");
  }

  EXPECT_EQ(state()["tested"], false);
  rig.settings.set("practice.tested", true);
  EXPECT_EQ(state()["tested"], true);
}

TEST_F(ControlStateTest, ScreenIsThePlaceOfTheChosenConnectedScreen) {
  EXPECT_EQ(state()["opt"]["screens"], (nlohmann::json{"Built-in Display", "EPSON PJ"}));
  // Places count from 1 because 0 means automatic, so place 2 is screens[1], the projector.
  EXPECT_EQ(state()["opt"]["screen"], 0) << "automatic";

  rig.overlay->choose("PROJECTOR");
  EXPECT_EQ(state()["opt"]["screen"], 2);
  rig.overlay->choose("LAPTOP");
  EXPECT_EQ(state()["opt"]["screen"], 1);

  rig.overlay->choose("PROJECTOR");
  // Only the first display stays. The chosen projector has no place in the list any more, so the
  // result is 0, not a stale 2.
  rig.displays.change({rig.displays.list.front()});
  EXPECT_EQ(state()["opt"]["screen"], 0) << "the chosen projector is unplugged";
  EXPECT_EQ(state()["opt"]["screens"], (nlohmann::json{"Built-in Display"}));
}

TEST_F(ControlStateTest, MusicWarningsAndErrorsUnfoldTheMusicPart) {
  EXPECT_EQ(state()["unfold"], false);
  rig.musicHub->onError(-1);
  // Asserting the kind first stops the test if the playlist didn't reach the state that the unfold
  // check relies on.
  ASSERT_EQ(rig.playlist->statusKind(), MusicStatusKind::warn);
  EXPECT_EQ(state()["unfold"], true);
  EXPECT_EQ(state()["music"]["kind"], "warn");
  EXPECT_EQ(state()["music"]["status"], rig.playlist->status());

  rig.musicHub->onState(1);
  ASSERT_EQ(rig.playlist->statusKind(), MusicStatusKind::playing);
  EXPECT_EQ(state()["unfold"], false);

  rig.musicHub->onError(42);
  ASSERT_EQ(rig.playlist->statusKind(), MusicStatusKind::error);
  EXPECT_EQ(state()["unfold"], true);
}

TEST_F(ControlStateTest, MusicKnowsTheLinkAndItsTitle) {
  EXPECT_EQ(state()["music"]["hasURL"], false);
  EXPECT_FALSE(state()["music"].contains("title"));

  rig.playlist->setVideo("dQw4w9WgXcQ", std::nullopt, "Song");
  const auto music = state()["music"];
  EXPECT_EQ(music["hasURL"], true);
  EXPECT_EQ(music["title"], "Song");
  EXPECT_EQ(music["count"], 0);
}

TEST_F(ControlStateTest, KeysCarryTheAssignedNamesAndWhatTheSessionDoesToThem) {
  auto keys = state()["keys"];
  EXPECT_EQ(keys["names"], (nlohmann::json{"Ctrl+Alt+1", "Ctrl+Alt+5", "Ctrl+Alt+0", "Ctrl+Alt+Shift+1",
                                            "Ctrl+Alt+Shift+5", "Ctrl+Alt+Shift+0", "Ctrl+Alt+X", "Ctrl+Alt+M"}));
  EXPECT_EQ(keys["deaf"], false);
  EXPECT_EQ(keys["offer"], false);
  EXPECT_EQ(keys["setUp"], false);

  rig.hotKeyService.assign(1, "Meta+5");
  EXPECT_EQ(state()["keys"]["names"][1], "Meta+5");

  // In this session the keys are deaf but setup is on offer; running it clears both flags and
  // raises setUp. Under sway below, they are deaf with no offer.
  rig.useSession(test::gnomeWayland());
  keys = state()["keys"];
  EXPECT_EQ(keys["deaf"], true);
  EXPECT_EQ(keys["offer"], true);
  rig.shortcutSetup->setUp();
  keys = state()["keys"];
  EXPECT_EQ(keys["deaf"], false);
  EXPECT_EQ(keys["offer"], false);
  EXPECT_EQ(keys["setUp"], true);

  rig.useSession(test::session(true, "sway"));
  keys = state()["keys"];
  EXPECT_EQ(keys["deaf"], true);
  EXPECT_EQ(keys["offer"], false);
}

TEST_F(ControlStateTest, OtherPartsReportThroughTheirKeys) {
  EXPECT_EQ(state()["login"], "unknown");
  rig.login.signedIn = true;
  EXPECT_EQ(state()["login"], "yes");
  rig.login.signedIn = false;
  EXPECT_EQ(state()["login"], "no");

  EXPECT_EQ(state()["keysFailed"], nlohmann::json::array());
  // Failed keys are reported by their assigned names, not by these numbers.
  rig.takeKeys({{14, false}, {53, false}});
  EXPECT_EQ(state()["keysFailed"], (nlohmann::json{"Ctrl+Alt+5", "Ctrl+Alt+X"}));

  rig.chime->setKind(ChimeKind::twoTone);
  EXPECT_EQ(state()["chime"], "twoTone");

  rig.engine.handle(command::Start{10, std::nullopt});
  rig.capsule->perform(CapsuleControls::Action::minimize);
  EXPECT_EQ(state()["capHidden"], true);

  rig.playlist->setEnabled(false);
  rig.playlist->userSetVolume(35);
  rig.ytPlayer->setPlacement(YouTubePlayerWindow::Placement::corner);
  rig.overlay->setScale(1.25);
  SkinBridge::setLangSetting(rig.settings, "en");
  const auto opt = state()["opt"];
  EXPECT_EQ(opt["musicOn"], false);
  EXPECT_EQ(opt["volume"], 35);
  // Compared with the playlist's own default, so changing that number doesn't break this test.
  EXPECT_EQ(opt["volDefault"], rig.playlist->defaultVolume());
  EXPECT_EQ(opt["placement"], "corner");
  EXPECT_EQ(opt["scale"], 1.25);
  EXPECT_TRUE(opt["scale"].is_number_float());
  EXPECT_EQ(opt["lang"], "en");
}

TEST_F(ControlStateTest, SourceComesFromTheSwitch) {
  rig.folder->folder = false;
  // The entries of info appear beside source on the same level, so folder shows up only in the
  // second case, where info holds it.
  rig.folder->info = {{"count", 0}, {"skipped", 0}};
  EXPECT_EQ(state()["src"], (nlohmann::json{{"source", "youtube"}, {"count", 0}, {"skipped", 0}}));

  rig.folder->folder = true;
  rig.folder->info = {{"count", 12}, {"skipped", 1}, {"folder", "Music"}};
  rig.musicHub->select(MusicSourceKind::files);
  EXPECT_EQ(state()["src"], (nlohmann::json{{"source", "files"}, {"count", 12}, {"skipped", 1}, {"folder", "Music"}}));
}
