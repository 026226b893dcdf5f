/*
 * Checks the hub that stands between a playlist controller and two music back ends, YouTube and a
 * local folder. Recording fakes stand in for both back ends: calls made on the hub are read from
 * their call lists, and reports are made by firing the callbacks the hub hooked up on them. Some
 * tests listen on the hub directly, while others attach a real controller and read its status,
 * selection and titles. The settings store is shared state: a hub takes its source from it when
 * created and writes to it when the source is switched, so a test must store its values before the
 * first hub is made.
 */
#include "music/MusicSourceHub.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Edition.h"
#include "base/JsonSettingsStore.h"
#include "tests/support/FakeMusicPlayers.h"
#include "timer/Clock.h"

using namespace tavi;

namespace {

using test::FakeFolder;
using test::FakeYouTube;

// 2026-01-01 12:00:00 UTC.
constexpr Date t0 = 1767268800;
const std::string video = "abcdefghijk";

// Picks by the edition in force at the moment of the call, so the same expectation holds in either
// edition.
std::string inEdition(std::string_view kr, std::string_view en) {
  return std::string(Edition::current().isGlobal() ? en : kr);
}


// Members are destroyed in reverse order, so the fixture lets go of the controller first, then the
// hub, while the settings store that the hub writes to still exists.
class MusicSourceHubTest : public testing::Test {
 protected:
  // Made on first use, so settings written before it are what it starts with. The test listens
  // in place of the playlist controller.
  MusicSourceHub& hub() {
    if (!hub_) {
      hub_ = MusicSourceHub::create(youtube, folder, settings);
      hub_->onState = [this](int s) { heard.push_back("state " + std::to_string(s)); };
      hub_->onError = [this](int code) { heard.push_back("error " + std::to_string(code)); };
      hub_->onReady = [this](int n) { heard.push_back("ready " + std::to_string(n)); };
      hub_->onVideo = [this](const std::string& id) { heard.push_back("video " + id); };
      hub_->onNoList = [this] { heard.push_back("nolist"); };
      hub_->onNotice = [this](const std::string& text) { notices.push_back(text); };
    }
    return *hub_;
  }
  // A hub driven by a real playlist controller, as in the application.
  PlaylistController& controller() {
    // The guard looks at the controller, not the hub, so a first call replaces any hub made
    // earlier by hub(). After ctl_.reset(), the next call builds a new pair on whatever fakes and
    // settings the fixture holds then.
    if (!ctl_) {
      hub_ = MusicSourceHub::create(youtube, folder, settings);
      hub_->onNotice = [this](const std::string& text) { notices.push_back(text); };
      ctl_ = PlaylistController::create(clock, hub_, settings);
      // The controller must exist before it can be attached, so its own start runs without the
      // folder's texts. The function passed here stands in for the YouTube title lookup: it notes
      // which id was asked and answers before returning.
      hub_->attach(ctl_, [this](const std::string& id, PlaylistController::TitleDone done) {
        youTubeAsked.push_back(id);
        done("YouTube title of " + id);
      });
    }
    return *ctl_;
  }
  // Has to run before the hub is made, because the hub reads the key at creation.
  void selectFilesInSettings() { settings.set("music.source", "files"); }
  // Fires each of the five callbacks once, in the order the tests expect to hear them. The hub
  // must have been made first, since it is what hooks them up.
  static void reportAll(MusicPlayer& backEnd) {
    backEnd.onState(1);
    backEnd.onError(5);
    backEnd.onReady(3);
    backEnd.onVideo("v");
    backEnd.onNoList();
  }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(t0);
  std::shared_ptr<FakeYouTube> youtube = std::make_shared<FakeYouTube>();
  std::shared_ptr<FakeFolder> folder = std::make_shared<FakeFolder>();
  JsonSettingsStore settings;
  std::shared_ptr<MusicSourceHub> hub_;
  std::shared_ptr<PlaylistController> ctl_;
  // Reports in the order they came out of the hub. Only hub() fills this; with controller() the
  // reports go to the controller instead.
  std::vector<std::string> heard;
  std::vector<std::string> notices;
  std::vector<std::string> youTubeAsked;
};

TEST_F(MusicSourceHubTest, SourceIsReadFromSettings) {
  // No value means the key is never written. Only the exact string "files" picks the folder:
  // another case, an unknown word or a number falls back to YouTube.
  const std::pair<std::optional<nlohmann::json>, MusicSourceKind> cases[] = {
      {std::nullopt, MusicSourceKind::youtube}, {"files", MusicSourceKind::files},
      {"youtube", MusicSourceKind::youtube},    {"Files", MusicSourceKind::youtube},
      {"folder", MusicSourceKind::youtube},     {1, MusicSourceKind::youtube},
  };
  for (const auto& [stored, kind] : cases) {
    // A new store for each row, so the absent case cannot see a value left by another row.
    JsonSettingsStore store;
    if (stored) store.set("music.source", *stored);
    EXPECT_EQ(MusicSourceHub::create(youtube, folder, store)->kind(), kind) << (stored ? stored->dump() : "absent");
  }
}

TEST_F(MusicSourceHubTest, CallsGoToTheSelectedBackEnd) {
  // The same calls are run against both sources, so the two call lists can be compared directly.
  const auto callEverything = [this] {
    hub().load(video, "PLlist", 12.5, 3);
    hub().play();
    hub().playAt(4);
    hub().next();
    hub().reloadIfNeeded();
    hub().pause();
    hub().seek(30);
    hub().setVolume(55);
    // The position callback fills this local by reference, so the answer has to arrive before the
    // lambda returns.
    std::vector<std::pair<double, int>> answers;
    hub().currentPosition([&](double seconds, int index) { answers.emplace_back(seconds, index); });
    return answers;
  };
  const std::vector<std::string> forwarded = {"play", "playAt 4", "next", "reload", "pause", "seek 30", "volume 55"};

  auto answers = callEverything();
  auto expected = forwarded;
  // Load was called first and the position was asked last, so these two go at the ends of the
  // shared list. All load arguments reach YouTube unchanged.
  expected.insert(expected.begin(), "load " + video + "|PLlist|12.5|3");
  expected.push_back("position");
  EXPECT_EQ(youtube->calls, expected);
  EXPECT_EQ(folder->calls, std::vector<std::string>{});
  EXPECT_EQ(answers, (std::vector<std::pair<double, int>>{{42.5, 2}}));

  // Emptied so that the later check covers the switch as well. YouTube never reported playing, so
  // selecting the folder does not even send it a pause.
  youtube->calls.clear();
  hub().select(MusicSourceKind::files);
  answers = callEverything();
  // The folder plays from its own place: nothing of the link goes through, no position is asked.
  expected = forwarded;
  expected.insert(expected.begin(), "load |none|NaN|0");
  EXPECT_EQ(folder->calls, expected);
  EXPECT_EQ(youtube->calls, std::vector<std::string>{});
  ASSERT_EQ(answers.size(), 1u);
  // NaN is unequal to itself, so comparing the whole answer list would fail; the seconds are
  // tested on their own.
  EXPECT_TRUE(std::isnan(answers[0].first));
  EXPECT_EQ(answers[0].second, 0);
}

TEST_F(MusicSourceHubTest, OnlyTheSelectedBackEndIsHeard) {
  const std::vector<std::string> all = {"state 1", "error 5", "ready 3", "video v", "nolist"};
  hub();
  reportAll(*folder);
  EXPECT_EQ(heard, std::vector<std::string>{});
  reportAll(*youtube);
  EXPECT_EQ(heard, all);

  heard.clear();
  hub().select(MusicSourceKind::files);
  reportAll(*youtube);
  EXPECT_EQ(heard, std::vector<std::string>{});
  reportAll(*folder);
  EXPECT_EQ(heard, all);
}

// The hub learns whether a source plays from its reports. State 1 marks it as playing; 0, 2 or an
// error clears the mark; 3, 5 and -1 leave it as it was. Only reports from the selected source
// count.
TEST_F(MusicSourceHubTest, SwitchingAwayPausesTheOldSourceOnlyWhileItPlays) {
  // The value is an error code when isError is set, and a player state otherwise.
  struct Report {
    bool fromYouTube;
    bool isError;
    int value;
  };
  const auto state = [](int s) { return Report{true, false, s}; };
  const auto error = [](int code) { return Report{true, true, code}; };
  struct Case {
    const char* name;
    std::vector<Report> reports;
    bool paused;
  };
  const Case cases[] = {
      {"never played", {}, false},
      {"playing", {state(1)}, true},
      {"buffering keeps it playing", {state(1), state(3)}, true},
      {"cued keeps it playing", {state(1), state(5)}, true},
      {"unstarted keeps it playing", {state(1), state(-1)}, true},
      {"paused", {state(1), state(2)}, false},
      {"ended", {state(1), state(0)}, false},
      {"error", {state(1), error(5)}, false},
      {"the unselected folder's error changes nothing", {state(1), Report{false, true, 9011}}, true},
      {"the unselected folder's play report changes nothing", {Report{false, false, 1}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh fakes and a fresh hub give every row an empty call list and no memory of earlier play.
    youtube = std::make_shared<FakeYouTube>();
    folder = std::make_shared<FakeFolder>();
    hub_ = MusicSourceHub::create(youtube, folder, settings);
    for (const auto& r : c.reports) {
      // The cast gives both arms of the choice a common type. Both callbacks take one int, so
      // either can be called with the same value.
      MusicPlayer& from = r.fromYouTube ? static_cast<MusicPlayer&>(*youtube) : *folder;
      (r.isError ? from.onError : from.onState)(r.value);
    }
    EXPECT_TRUE(hub_->select(MusicSourceKind::files));
    // No controller is attached, so the switch triggers no load and a pause is the only call that
    // could appear.
    EXPECT_EQ(youtube->calls, c.paused ? std::vector<std::string>{"pause"} : std::vector<std::string>{});
    // Coming back does not pause the folder, which never played.
    hub_->select(MusicSourceKind::youtube);
    EXPECT_EQ(folder->calls, std::vector<std::string>{});
    // Both selects stored a choice; removing it returns the store to the state the first row saw.
    settings.remove("music.source");
  }
}

TEST_F(MusicSourceHubTest, SwitchingStoresTheChoiceAndReloadsTheController) {
  // Stored before the controller is made, so that its first load already asks for this video.
  settings.set("music.video", video);
  controller();
  EXPECT_EQ(youtube->calls, std::vector<std::string>{"load " + video + "|none|0|0"});
  // Ready ends the first load, so the loading text checked after the switch comes from the reload.
  // The list is then cleared, and it is not cleared again, so the last check also shows that
  // switching away sent YouTube nothing.
  youtube->onReady(0);
  youtube->calls.clear();

  EXPECT_TRUE(hub_->select(MusicSourceKind::files));
  EXPECT_EQ(settings.string("music.source"), "files");
  EXPECT_EQ(folder->calls, std::vector<std::string>{"load |none|NaN|0"});
  EXPECT_EQ(ctl_->status(), inEdition("불러오는 중이에요", "Loading…"));
  // The choice holds for the next launch.
  EXPECT_EQ(MusicSourceHub::create(std::make_shared<FakeYouTube>(), folder, settings)->kind(), MusicSourceKind::files);

  EXPECT_TRUE(hub_->select(MusicSourceKind::youtube));
  EXPECT_EQ(settings.string("music.source"), "youtube");
  EXPECT_EQ(youtube->calls, std::vector<std::string>{"load " + video + "|none|0|0"});
}

TEST_F(MusicSourceHubTest, SelectingTheSelectedSourceDoesNothing) {
  settings.set("music.video", video);
  controller();
  // YouTube is playing here, so a select that treated the same source as a switch would show up as
  // a pause.
  youtube->onState(1);
  youtube->calls.clear();
  EXPECT_TRUE(hub_->select(MusicSourceKind::youtube));
  // YouTube was selected by default, and selecting it again does not write that default into the
  // settings.
  EXPECT_EQ(settings.value("music.source"), std::nullopt);
  EXPECT_EQ(youtube->calls, std::vector<std::string>{});
}

// A reload request arms the notice if the folder is selected at that moment. The first folder
// error that has a notice text shows it and disarms; a ready report disarms without one. Example:
// reload, 9011, 9011 gives one notice, while reload, 5, 9014 gives the text for 9014, because 5
// has none and uses nothing up.
TEST_F(MusicSourceHubTest, FolderErrorsAfterAReloadRequestGiveOneNotice) {
  struct Step {
    enum { reload, ready, error, youTubeError, toFiles } what;
    // Only the two error steps use this; the others leave it at zero.
    int code = 0;
  };
  struct Case {
    const char* name;
    bool filesFirst;
    std::vector<Step> steps;
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"one notice per request",
       true,
       {{Step::reload}, {Step::error, 9011}, {Step::error, 9011}},
       {"Music folder not found"}},
      {"armed again by the next request",
       true,
       {{Step::reload}, {Step::error, 9010}, {Step::reload}, {Step::error, 9013}},
       {"No music files in your folder", "Can't play these music files"}},
      {"a ready report disarms", true, {{Step::reload}, {Step::ready}, {Step::error, 9011}}, {}},
      {"a code without a notice keeps it armed",
       true,
       {{Step::reload}, {Step::error, 5}, {Step::error, 9014}},
       {"Allow folder access in Settings"}},
      {"no request, no notice", true, {{Step::error, 9011}}, {}},
      {"the unselected source's errors are not heard",
       false,
       {{Step::toFiles}, {Step::reload}, {Step::youTubeError, 9011}, {Step::error, 9011}},
       {"Music folder not found"}},
      {"a request with YouTube selected arms nothing",
       false,
       {{Step::reload}, {Step::toFiles}, {Step::error, 9011}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old hub goes before the store it works on is replaced. The source must then be stored
    // before hub() builds the next one, as it is read only at creation. The fakes are reused, and
    // the new hub hooks itself up to them.
    hub_.reset();
    settings = JsonSettingsStore();
    if (c.filesFirst) selectFilesInSettings();
    notices.clear();
    heard.clear();
    hub();
    std::vector<std::string> errors;
    for (const auto& step : c.steps) {
      switch (step.what) {
        case Step::reload: hub().reloadIfNeeded(); break;
        case Step::ready: folder->onReady(2); break;
        case Step::error:
          // In each row the folder is selected by the time it reports an error, so every one of
          // these is expected to be heard.
          folder->onError(step.code);
          errors.push_back("error " + std::to_string(step.code));
          break;
        // Left out of the expected errors, because the row using it has already switched to the
        // folder.
        case Step::youTubeError: youtube->onError(step.code); break;
        case Step::toFiles: hub().select(MusicSourceKind::files); break;
      }
    }
    EXPECT_EQ(notices, c.notices);
    // The notice comes on top: every folder error still reaches the controller.
    std::vector<std::string> heardErrors;
    for (const auto& h : heard)
      if (h.starts_with("error")) heardErrors.push_back(h);
    EXPECT_EQ(heardErrors, errors);
  }
}

// A code without a short notice yields no value rather than an empty text, which is how the hub
// can tell that it should stay armed.
TEST_F(MusicSourceHubTest, NoticeTexts) {
  const std::pair<int, std::optional<std::string>> cases[] = {
      {9010, "No music files in your folder"}, {9011, "Music folder not found"},
      {9013, "Can't play these music files"},  {9014, "Allow folder access in Settings"},
      {9012, std::nullopt},                    {5, std::nullopt},
      {-1, std::nullopt},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(MusicSourceHub::notice(code), text) << code;
}

TEST(MusicSourceHubFileText, TextsByStatusKey) {
  // The count here is 3, yet "ready:0" with this info reads "0 songs": the number comes from the
  // status key, and only the folder name and skipped files come from the info.
  const nlohmann::json music = {{"count", 3}, {"skipped", 0}, {"folder", "Music"}};
  const nlohmann::json empty = nlohmann::json::object();
  struct Case {
    std::string status;
    nlohmann::json info;
    std::optional<std::string> text;
  };
  // The number after the colon must be a whole integer. One leading plus is accepted, but trailing
  // spaces, "+-3", an empty rest or an overflowing number give no text. Info of the wrong type is
  // ignored: a folder of 7 leaves the quotes empty, and a skipped value of "2" or 1.5 drops that
  // part. Counts of one take the singular. An unlisted error code falls back to a general text
  // with the number in it, and unknown or differently cased keys give none.
  const Case cases[] = {
      {"none", empty, "No music folder yet"},
      {"noSource", empty,
       "Started without music because there's no music folder. Choose one under Settings \u2192 Music"},
      {"loadTimeout", empty,
       "Couldn't open your music folder yet. Trying again\u2026 The timer and end sound still work"},
      {"buffering", empty, "The music stopped. The timer and end sound still work"},
      {"autoplay", empty, "The music couldn't start. Choose the folder again under Settings \u2192 Music"},
      {"ready:3", {{"folder", "Music"}, {"skipped", 2}},
       "Ready \u00B7 3 songs in \u201CMusic\u201D \u00B7 skipped 2 files that can't be played"},
      {"ready:1", empty, "Ready \u00B7 1 song in \u201C\u201D"},
      {"ready:0", music, "Ready \u00B7 0 songs in \u201CMusic\u201D"},
      {"ready:12", {{"folder", "Jazz"}, {"skipped", 1}},
       "Ready \u00B7 12 songs in \u201CJazz\u201D \u00B7 skipped 1 file that can't be played"},
      {"ready:+2", music, "Ready \u00B7 2 songs in \u201CMusic\u201D"},
      {"ready:2", {{"folder", 7}, {"skipped", "2"}}, "Ready \u00B7 2 songs in \u201C\u201D"},
      {"ready:2", {{"folder", "A"}, {"skipped", 1.5}}, "Ready \u00B7 2 songs in \u201CA\u201D"},
      {"ready:x", music, std::nullopt},
      {"ready:", music, std::nullopt},
      {"ready:3 ", music, std::nullopt},
      {"ready:+-3", music, std::nullopt},
      {"ready:99999999999999999999", music, std::nullopt},
      {"error:9010", empty, "No music files in this folder. Pick a folder with MP3, M4A, WAV, AIFF, OGG or Opus files."},
      {"error:9011", empty, "Your music folder was moved or deleted. Choose it again."},
      {"error:9013", empty,
       "None of these files can be played. They may be copy-protected. Try MP3 or M4A files you own."},
      {"error:9014", empty,
       "Can't open your music folder. Check that you may read it, or choose the folder again."},
      {"error:42", empty, "Can't play the music (error 42)"},
      {"error:-2", empty, "Can't play the music (error -2)"},
      {"error:", empty, std::nullopt},
      {"warn", music, std::nullopt},
      {"Ready:3", music, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MusicSourceHub::fileText(c.status, c.info), c.text) << c.status;
}

// Without a hub the state is built from the stored settings; with one, the source comes from the
// hub and the rest from the folder's own info.
TEST_F(MusicSourceHubTest, ControlStateComesFromTheHubOrTheSettings) {
  EXPECT_EQ(MusicSourceHub::controlState(nullptr, settings), (nlohmann::json{{"source", "youtube"}}));

  struct Case {
    nlohmann::json stored;
    nlohmann::json state;
  };
  // Only the last part of the stored path is shown, even with a trailing slash:
  // "/home/teacher/Jazz/" becomes "Jazz". A source that is not a string reads as YouTube, and a
  // folder that is not a string is left out.
  const Case cases[] = {
      {{{"music.source", "files"}, {"music.files.folder", "/home/teacher/Music"}},
       {{"source", "files"}, {"folder", "Music"}}},
      {{{"music.files.folder", "/home/teacher/Jazz/"}}, {{"source", "youtube"}, {"folder", "Jazz"}}},
      // The stored choice is passed on as it stands.
      {{{"music.source", "cassette"}}, {{"source", "cassette"}}},
      {{{"music.source", 3}, {"music.files.folder", 9}}, {{"source", "youtube"}}},
  };
  for (const auto& c : cases) {
    JsonSettingsStore store;
    for (const auto& [key, value] : c.stored.items()) store.set(key, value);
    EXPECT_EQ(MusicSourceHub::controlState(nullptr, store), c.state) << c.stored.dump();
  }

  folder->info = {{"count", 4}, {"skipped", 1}, {"folder", "Songs"}};
  // A decoy: "Other" must not appear below, because a live hub takes the folder name from the
  // folder's info, even while YouTube is selected.
  settings.set("music.files.folder", "/elsewhere/Other");
  EXPECT_EQ(MusicSourceHub::controlState(&hub(), settings),
            (nlohmann::json{{"source", "youtube"}, {"count", 4}, {"skipped", 1}, {"folder", "Songs"}}));
  // Changed after the hub was made, so the info has to be read at each call. With no folder name
  // in it, the result has none, and the stored path does not fill the gap.
  folder->info = {{"count", 0}, {"skipped", 0}};
  hub().select(MusicSourceKind::files);
  EXPECT_EQ(MusicSourceHub::controlState(&hub(), settings),
            (nlohmann::json{{"source", "files"}, {"count", 0}, {"skipped", 0}}));
}

TEST_F(MusicSourceHubTest, AttachedControllerAsksTheSelectedSource) {
  settings.set("music.video", video);
  folder->titles = {{"file:a.mp3", "Song A"}};
  controller();
  std::vector<std::optional<std::string>> titles;
  // The titles are compared without waiting, so each fetch must answer before it returns.
  const auto fetch = [&](const std::string& key) {
    ctl_->titleFetcher(key, [&](std::optional<std::string> title) { titles.push_back(std::move(title)); });
  };

  EXPECT_EQ(ctl_->selection(), video);
  // No value means the source has no text of its own for this status, as is the case while YouTube
  // is selected.
  EXPECT_EQ(ctl_->sourceText("none"), std::nullopt);
  fetch(video);
  fetch("file:a.mp3");
  fetch("file:gone.mp3");
  EXPECT_EQ(titles, (std::vector<std::optional<std::string>>{"YouTube title of " + video, "Song A", std::nullopt}));
  // Titles are routed by key and not by the selected source: the "file:" keys went to the folder
  // although YouTube was selected, and the missing file was not passed on to YouTube.
  EXPECT_EQ(youTubeAsked, std::vector<std::string>{video});

  hub_->select(MusicSourceKind::files);
  EXPECT_EQ(ctl_->selection(), "files");
  EXPECT_EQ(ctl_->sourceText("error:9011"), "Your music folder was moved or deleted. Choose it again.");
  folder->onReady(3);
  EXPECT_EQ(ctl_->status(), "Ready \u00B7 3 songs in \u201CMusic\u201D");
  // With the folder gone there is no selection at all, although a video is still stored; the hub
  // does not fall back to it.
  folder->folder = false;
  EXPECT_EQ(ctl_->selection(), std::nullopt);
}

TEST_F(MusicSourceHubTest, AttachingWithTheFolderSelectedLoadsIt) {
  selectFilesInSettings();
  settings.set("music.video", video);
  controller();
  // The controller's own first load already went to the folder; attaching loads it again with
  // the folder's texts in place.
  EXPECT_EQ(folder->calls, (std::vector<std::string>{"load |none|NaN|0", "load |none|NaN|0"}));
  EXPECT_EQ(youtube->calls, std::vector<std::string>{});

  folder = std::make_shared<FakeFolder>();
  folder->folder = false;
  settings.remove("music.video");
  // Without this, controller() would return the old controller, still tied to the previous fake.
  // With neither a stored video nor a folder, neither the controller's start nor attaching sends a
  // load.
  ctl_.reset();
  controller();
  EXPECT_EQ(folder->calls, std::vector<std::string>{});
  EXPECT_EQ(ctl_->status(), "No music folder yet");
}

TEST_F(MusicSourceHubTest, ErrorsReachTheControllerWithTheFolderTexts) {
  selectFilesInSettings();
  controller();
  // A run of 600 seconds starting at t0. The start cue is what makes the controller ask for the
  // reload that arms the notice.
  ctl_->receive(Snapshot{.phase = Phase::run, .end = t0 + 600}, Cue{CueKind::start, t0, std::nullopt});
  folder->onError(9011);
  // One error gives two texts: the status carries the long one from fileText, and the notice the
  // short one.
  EXPECT_EQ(ctl_->status(), "Your music folder was moved or deleted. Choose it again.");
  // The start asked for a reload while the folder was not ready, so the teacher sees a notice.
  EXPECT_EQ(notices, std::vector<std::string>{"Music folder not found"});
}

TEST_F(MusicSourceHubTest, ReportsAfterTheHubIsGoneAreDropped) {
  // Shared and captured by value, so the counter outlives the hub and its callbacks.
  auto count = std::make_shared<int>(0);
  hub().onState = [count](int) { ++*count; };
  hub().onError = [count](int) { ++*count; };
  // No controller was made, so this must end the hub's life. The fakes live on with its callbacks
  // in place, which therefore must neither keep the hub alive nor reach into it once it is gone.
  hub_.reset();
  youtube->onState(1);
  youtube->onError(5);
  folder->onError(9011);
  EXPECT_EQ(*count, 0);
}

}  // namespace
