/*
 * Exercises PlaylistController against fakes, on a clock that moves when a test moves it. The
 * fixture writes settings, creates the controller from them, feeds it snapshots and cues as a
 * practice timer would, and plays the back end's part by calling the player's report callbacks
 * itself. The controller's answers are read back from the commands logged by the fake player, the
 * states and titles logged by the fake display, and the keys left in the settings store. Order
 * matters throughout: a link has to be in the store before the controller is first created, and a
 * practice has to be started before times can be counted back from its end.
 */
#include "music/PlaylistController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/Edition.h"
#include "base/JsonSettingsStore.h"

using namespace tavi;

namespace {

// 2026-01-01 12:00:00 UTC.
constexpr Date t0 = 1767268800;
const std::string video = "abcdefghijk";
const std::string list = "PLplaylist0001";
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Logs commands and plays nothing, and it makes no reports of its own. Readiness, state changes
// and errors happen when a test calls the inherited onReady, onState, onError, onVideo or
// onNoList, which is how a test decides the order of events.
class FakePlayer final : public MusicPlayer {
 public:
  // Keeps the full arguments of a load, which the call log reduces to the word "load". The
  // defaulted comparison lets a test check the four fields with one expectation.
  struct Load {
    std::string videoID;
    std::optional<std::string> list;
    double start;
    int index;
    bool operator==(const Load&) const = default;
  };

  void load(const std::string& videoID, const std::optional<std::string>& list, double start,
            int index) override {
    loads.push_back({videoID, list, start, index});
    calls.push_back("load");
  }
  void play() override { calls.push_back("play"); }
  void playAt(int index) override { calls.push_back("playAt " + std::to_string(index)); }
  void next() override { calls.push_back("next"); }
  void reloadIfNeeded() override { calls.push_back("reload"); }
  void pause() override { calls.push_back("pause"); }
  // The fraction is dropped for the log, so seeks to 0 and 0.9 would both read "seek 0".
  void seek(double seconds) override { calls.push_back("seek " + std::to_string(static_cast<int>(seconds))); }
  // Logged twice on purpose: `calls` shows where the command fell among the others, while
  // `volumes` keeps the level after a test has cleared `calls`.
  void setVolume(int volume) override {
    volumes.push_back(volume);
    calls.push_back("volume " + std::to_string(volume));
  }
  // With `position` set, the answer arrives before this call returns, so a pause has already
  // stored it when the test looks at the settings. Without it the answer is held back, which lets
  // a test change the link or destroy the controller first.
  void currentPosition(std::function<void(double, int)> done) override {
    calls.push_back("position");
    if (position)
      done(position->first, position->second);
    else
      pending.push_back(std::move(done));
  }

  // Compares whole entries, so commands logged with an argument need it in the text: "volume 0"
  // can match, "volume" alone cannot.
  long count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

  std::vector<Load> loads;
  std::vector<std::string> calls;
  std::vector<int> volumes;
  // Answered at once when set; otherwise kept in `pending` for the test to answer.
  std::optional<std::pair<double, int>> position;
  // Answers are not removed when a test runs them, so the size is the number of questions left
  // unanswered at the time they were asked.
  std::vector<std::function<void(double, int)>> pending;
};

// Keeps the history and not just the latest value, so a test can also see that a state was
// announced once and not repeated on later updates.
class FakeDisplay final : public MusicDisplay {
 public:
  void music(const std::string& state) override { states.push_back(state); }
  void song(const std::string& title) override { songs.push_back(title); }
  std::vector<std::string> states;
  std::vector<std::string> songs;
};

// Picks the expected text by the edition the tests run in, so the same expectations hold for the
// Korean and the global edition.
std::string inEdition(std::string_view kr, std::string_view en) {
  return std::string(Edition::current().isGlobal() ? en : kr);
}

class PlaylistControllerTest : public testing::Test {
 protected:
  // Made on first use, so settings written before it are what it starts with.
  PlaylistController& controller() {
    // The display and the two callbacks are attached after creation has already read the settings
    // and loaded a stored link. What the controller reports during creation is therefore missing
    // from `statuses`; tests read status() for that.
    if (!ctl) {
      ctl = PlaylistController::create(clock, player, settings);
      ctl->display = display;
      ctl->onStatus = [this](const std::string& text) { statuses.push_back(text); };
      ctl->onVolume = [this](int volume) { volumeReports.push_back(volume); };
    }
    return *ctl;
  }
  // Starts over with a fresh controller, player, display and settings.
  void reset() {
    // The controller goes first, so it is released before the player, display and settings it
    // worked with are replaced. The next controller() call then builds a new one from whatever the
    // test has stored by that time.
    ctl.reset();
    player = std::make_shared<FakePlayer>();
    display = std::make_shared<FakeDisplay>();
    settings = JsonSettingsStore();
    // `volumeReports` and `end` keep their old values here. A test that counts volume reports
    // clears them itself, and startPractice sets `end` again.
    statuses.clear();
    // The clock object is kept and set back, so times given relative to t0 mean the same in each
    // round of a table-driven test.
    clock->setNow(t0);
  }
  void storeLink(const std::string& id, std::optional<std::string> playlist = std::nullopt) {
    settings.set("music.video", id);
    if (playlist) settings.set("music.list", *playlist);
  }
  // The stored link (a single video unless one was stored), loaded and reported ready.
  PlaylistController& readyController(int songs = 0) {
    // The default link is stored only if the test has not chosen one. This has to come before
    // controller(), because the link is loaded during creation.
    if (!settings.value("music.video")) storeLink(video);
    controller();
    player->onReady(songs);
    // Drops the load from the log so that expectations start from the ready state. `loads` is
    // kept, so the first load still counts there.
    player->calls.clear();
    return *ctl;
  }
  Snapshot running() const { return Snapshot{.phase = Phase::run, .end = end}; }
  void startPractice(double seconds = 600) {
    // Sets the end that running(), lengthen, endPractice and updateWithLeft share. Calling it
    // again during a practice acts as a new start from the present time.
    end = clock->now() + seconds;
    controller().receive(running(), Cue{CueKind::start, clock->now(), std::nullopt});
  }
  void lengthen(double seconds) {
    // Moves the end but not the clock. With 15 s left, lengthen(300) leaves 315 s, which takes the
    // practice out of its fade-out.
    end += seconds;
    controller().receive(running(), Cue{CueKind::changed, clock->now(), 5});
  }
  void endPractice() {
    // Moves the clock to the end before reporting it, so whatever a test does next happens at or
    // after the end of the practice.
    clock->setNow(end);
    controller().receive(Snapshot{.phase = Phase::end, .end = end}, Cue{CueKind::end, end, std::nullopt});
  }
  // A default snapshot without a cue stands for the capsule being closed, as opposed to the end
  // phase that endPractice reports.
  void closeCapsule() { controller().receive(Snapshot{}, std::nullopt); }
  void updateAt(double sinceT0) {
    // Counts from t0, unlike updateWithLeft, which counts back from `end`, and advanceAndUpdate,
    // which counts from the present time. The clock is set before the update because levels and
    // timeouts are worked out from it.
    clock->setNow(t0 + sinceT0);
    controller().update();
  }
  void updateWithLeft(double seconds) {
    // Uses `end` as the last startPractice or lengthen left it, so a practice must have been
    // started.
    clock->setNow(end - seconds);
    controller().update();
  }
  void advanceAndUpdate(double seconds) {
    clock->advance(seconds);
    controller().update();
  }
  // A ten-minute practice started at t0 whose fade-in is over (level 60 at t0 + 20 s).
  void playSteadily() {
    readyController();
    startPractice();
    updateAt(20);
    // Clears the commands but not `volumes`, so level() still gives 60 afterwards and the test's
    // own log starts empty.
    player->calls.clear();
  }
  // Gives -1 when no volume was sent, which keeps "no command yet" apart from a real level of 0.
  int level() const { return player->volumes.empty() ? -1 : player->volumes.back(); }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(t0);
  std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();
  std::shared_ptr<FakeDisplay> display = std::make_shared<FakeDisplay>();
  JsonSettingsStore settings;
  std::shared_ptr<PlaylistController> ctl;
  std::vector<std::string> statuses;
  std::vector<int> volumeReports;
  Date end = 0;
};

// The default volume comes first, then the plain volume, then 60, and the result is limited to 0
// to 100. With 40 and 70 stored the level is 40; with 50.5 and 70 it is 70, because 50.5 is not an
// integer and counts as absent.
TEST_F(PlaylistControllerTest, SettingsAreReadAtCreation) {
  struct Case {
    std::optional<nlohmann::json> on, volumeDefault, volume;
    bool enabled;
    int base;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, true, 60},
      {false, 40, 70, false, 40},
      {true, std::nullopt, 70, true, 70},
      {"no", 50.5, 70, true, 70},  // values of another type read as absent
      {0, "loud", std::nullopt, true, 60},
      {std::nullopt, 150, std::nullopt, true, 100},
      {std::nullopt, -20, std::nullopt, true, 0},
  };
  for (const auto& c : cases) {
    reset();
    for (auto [key, value] : {std::pair{"music.on", c.on}, {"music.volume.default", c.volumeDefault},
                              {"music.volume", c.volume}})
      if (value) settings.set(key, *value);
    // This call creates the controller, so it has to come after the settings are written and
    // before `ctl` is used directly.
    EXPECT_EQ(controller().enabled(), c.enabled) << c.base;
    EXPECT_EQ(ctl->baseVolume(), c.base);
    EXPECT_EQ(ctl->defaultVolume(), c.base);
  }
}

// A stored position is looked up under the playlist if there is one, otherwise under the video.
// Negative values and values of another type become 0, so the back end is not asked to start at an
// impossible place.
TEST_F(PlaylistControllerTest, StoredLinkIsLoadedFromItsStoredPosition) {
  struct Case {
    const char* name;
    std::optional<std::string> id, playlist;
    nlohmann::json stored;  // settings besides the link
    std::optional<FakePlayer::Load> load;
  };
  const Case cases[] = {
      {"video", video, std::nullopt, {{"music.pos." + video, 12.5}, {"music.pos." + video + ".idx", 3}},
       FakePlayer::Load{video, std::nullopt, 12.5, 3}},
      {"playlist only", "", list, {{"music.pos." + list, 40}, {"music.pos." + list + ".idx", 2}},
       FakePlayer::Load{"", list, 40, 2}},
      {"the playlist's position wins", video, list, {{"music.pos." + list, 7}, {"music.pos." + video, 99}},
       FakePlayer::Load{video, list, 7, 0}},
      {"negative position", video, std::nullopt, {{"music.pos." + video, -3}}, FakePlayer::Load{video, {}, 0, 0}},
      {"negative index", video, std::nullopt, {{"music.pos." + video + ".idx", -2}},
       FakePlayer::Load{video, {}, 0, 0}},
      {"position of another type", video, std::nullopt, {{"music.pos." + video, "12"}},
       FakePlayer::Load{video, {}, 0, 0}},
      {"nothing stored", std::nullopt, std::nullopt, nlohmann::json::object(), std::nullopt},
  };
  for (const auto& c : cases) {
    reset();
    if (c.id) storeLink(*c.id, c.playlist);
    // nlohmann::json reads a braced list of pairs that begin with a string as an object, so
    // items() gives the settings keys and their values.
    for (const auto& [key, value] : c.stored.items()) settings.set(key, value);
    controller();
    if (c.load) {
      ASSERT_EQ(player->loads.size(), 1u) << c.name;
      EXPECT_EQ(player->loads[0], *c.load) << c.name;
      EXPECT_EQ(ctl->status(), inEdition("불러오는 중이에요", "Loading…"));
      EXPECT_EQ(ctl->statusKind(), MusicStatusKind::loading);
    } else {
      EXPECT_TRUE(player->loads.empty()) << c.name;
      EXPECT_EQ(ctl->statusKind(), MusicStatusKind::none);
    }
  }
}

// These values pass a check for negative numbers alone: NaN compares false with everything, and
// positive infinity is greater than 0. The start has to be tested for being finite as well.
TEST_F(PlaylistControllerTest, NonFinitePositionsAreNotUsed) {
  // JSON cannot hold them, but a store may.
  for (double stored : {nan, inf, -inf}) {
    reset();
    storeLink(video);
    settings.set("music.pos." + video, stored);
    controller();
    ASSERT_EQ(player->loads.size(), 1u);
    EXPECT_EQ(player->loads[0].start, 0) << stored;
  }
}

TEST_F(PlaylistControllerTest, MusicFadesInOverTwentySeconds) {
  readyController();
  startPractice();
  // The volume goes to 0 before playback starts. The other way round, the first moment of music
  // would be heard at whatever level the player had.
  EXPECT_EQ(player->calls, (std::vector<std::string>{"volume 0", "play"}));
  EXPECT_EQ(display->states, (std::vector<std::string>{"playing"}));
  EXPECT_TRUE(ctl->isPlaying());
  EXPECT_TRUE(ctl->isFadingIn());

  // The level is 60 times (elapsed / 20) to the power 1.5, with the fraction dropped. At 5 s that
  // is 60 × 0.125 = 7.5, so 7; at 10 s it is 60 × 0.354 = 21.2, so 21.
  const std::pair<double, int> curve[] = {{5, 7}, {10, 21}, {15, 38}, {19, 55}, {20, 60}};
  for (auto [elapsed, expected] : curve) {
    updateAt(elapsed);
    EXPECT_EQ(level(), expected) << elapsed;
  }
  EXPECT_FALSE(ctl->isFadingIn());
  updateAt(25);
  // Six commands are the 0 at the start and the five steps above. The update at 25 s adds none,
  // because a level the player already has is not sent again.
  EXPECT_EQ(player->volumes.size(), 6u);
}

TEST_F(PlaylistControllerTest, MusicFadesOutOverTheLastThirtySecondsAndStopsAtTheEnd) {
  playSteadily();
  // The same curve run backwards over the time left: 60 times (left / 30) to the power 1.5. With
  // 20 s left that is 60 × 0.544 = 32.7, so 32; with 7.5 s left it is 7.5, so 7. At exactly 30 s
  // the level is still full.
  const std::pair<double, int> curve[] = {{31, 60}, {30, 60}, {20, 32}, {15, 21}, {7.5, 7}, {0, 0}};
  for (auto [left, expected] : curve) {
    updateWithLeft(left);
    EXPECT_EQ(level(), expected) << left;
  }
  EXPECT_EQ(display->states, (std::vector<std::string>{"playing", "fading"}));

  // Set before the end is reported, because the pause asks for the position at once and the answer
  // has to be ready for the settings checks below.
  player->position = {83.5, 2};
  player->calls.clear();
  endPractice();
  // There is no volume command here, since the last update had already brought the level to 0.
  EXPECT_EQ(player->calls, (std::vector<std::string>{"pause", "position"}));
  EXPECT_EQ(settings.number("music.pos." + video), 83.5);
  EXPECT_EQ(settings.integer("music.pos." + video + ".idx"), 2);
  EXPECT_EQ(display->states.back(), "stopped");
  EXPECT_FALSE(ctl->isPlaying());
}

TEST_F(PlaylistControllerTest, AShortPracticeTakesTheLowerOfFadeInAndFadeOut) {
  readyController();
  startPractice(40);
  // In 40 s the two fades overlap and the lower one counts. At 15 s the fade-in gives 38 and the
  // fade-out, with 25 s left, 45, so 38 is sent. At 20 s the fade-in has reached 60 but the
  // fade-out gives 32.
  const std::pair<double, int> levels[] = {{10, 21}, {15, 38}, {20, 32}, {25, 21}, {40, 0}};
  for (auto [elapsed, expected] : levels) {
    updateAt(elapsed);
    EXPECT_EQ(level(), expected) << elapsed;
  }
}

TEST_F(PlaylistControllerTest, LengtheningDuringTheFadeOutRampsBackWithinASecond) {
  playSteadily();
  updateWithLeft(15);
  ASSERT_EQ(level(), 21);
  lengthen(300);
  // The steps add up, since each one advances the clock. The first update falls at the moment of
  // the change and still gives 21, half a second later the level is 21 + 39 × 0.5 = 40.5, so 40,
  // and after a full second it is back at 60.
  const std::pair<double, int> ramp[] = {{0, 21}, {0.5, 40}, {0.5, 60}, {1, 60}};
  for (auto [step, expected] : ramp) {
    advanceAndUpdate(step);
    EXPECT_EQ(level(), expected);
  }
  EXPECT_EQ(display->states, (std::vector<std::string>{"playing", "fading", "playing"}));
}

TEST_F(PlaylistControllerTest, ClosingTheCapsuleFadesOutInThreeSeconds) {
  struct Case {
    double playedFor;
    std::vector<std::pair<double, int>> levels;  // seconds after closing, level
  };
  // This fade is a straight line from the level at closing, not the curve used at the end of a
  // practice. From 60 it reaches 30 after 1.5 s and 15 after 2.25 s; from 21 it is at 10 halfway.
  const Case cases[] = {
      {20, {{0, 60}, {1.5, 30}, {2.25, 15}, {3, 0}}},
      {10, {{1.5, 10}, {3, 0}}},  // closed during the fade-in, at 21
  };
  for (const auto& c : cases) {
    reset();
    readyController();
    startPractice();
    updateAt(c.playedFor);
    closeCapsule();
    for (auto [after, expected] : c.levels) {
      clock->setNow(t0 + c.playedFor + after);
      ctl->update();
      EXPECT_EQ(level(), expected) << c.playedFor << " + " << after;
    }
    // Closing alone does not stop the player. The pause and the question for the position come
    // once, however many updates follow the closing.
    EXPECT_EQ(player->count("pause"), 1);
    EXPECT_EQ(player->count("position"), 1);
    EXPECT_EQ(display->states.back(), "off");
    EXPECT_FALSE(ctl->isPlaying());
  }
}

// A start that finds the back end still loading is remembered and carried out by the ready report.
// Ending or closing the practice has to drop that memory, or music would begin with no practice
// running.
TEST_F(PlaylistControllerTest, ReadyReportStartsAWaitingPracticeOnlyWhileItRuns) {
  struct Case {
    const char* name;
    std::function<void()> before;
    bool plays;
  };
  const Case cases[] = {
      {"still running", [] {}, true},
      {"ended", [this] { endPractice(); }, false},
      {"closed", [this] { closeCapsule(); }, false},
  };
  for (const auto& c : cases) {
    reset();
    storeLink(video);
    controller();
    startPractice();
    // While loading, a start asks for a reload if one is needed and sends no play command.
    EXPECT_EQ(player->calls, (std::vector<std::string>{"load", "reload"})) << c.name;
    c.before();
    player->onReady(0);
    EXPECT_EQ(player->count("play"), c.plays ? 1 : 0) << c.name;
    EXPECT_EQ(ctl->isPlaying(), c.plays) << c.name;
  }
}

TEST_F(PlaylistControllerTest, StartAfterAFailedLoadLoadsAgain) {
  readyController();
  player->onError(2);
  startPractice();
  // After a failed load there is nothing to play, so the start loads the link again and leaves
  // playing to the next ready report.
  EXPECT_EQ(player->calls, (std::vector<std::string>{"reload", "load"}));
}

TEST_F(PlaylistControllerTest, TeacherPausesAndResumes) {
  readyController();
  // The return value says whether there was something to pause. It is false without a practice and
  // also for a second pause in a row, and in the first case no command reaches the player.
  EXPECT_FALSE(ctl->pauseByUser());  // no practice
  EXPECT_TRUE(player->calls.empty());

  startPractice();
  updateAt(20);
  player->calls.clear();
  EXPECT_TRUE(ctl->pauseByUser());
  EXPECT_EQ(player->calls, (std::vector<std::string>{"pause", "position"}));
  EXPECT_TRUE(ctl->userPaused());
  EXPECT_EQ(display->states.back(), "paused");
  EXPECT_FALSE(ctl->pauseByUser());

  player->calls.clear();
  ctl->resumeByUser();
  EXPECT_FALSE(ctl->userPaused());
  EXPECT_EQ(player->calls, (std::vector<std::string>{"play"}));  // already at 60
  EXPECT_FALSE(ctl->isFadingIn());
  EXPECT_EQ(display->states.back(), "playing");

  // Resumed within the last 30 s: at the fade-out's level, without a fade-in.
  EXPECT_TRUE(ctl->pauseByUser());
  // The clock is moved without an update, so the level checked below is worked out by the resume
  // itself.
  clock->setNow(end - 15);
  ctl->resumeByUser();
  EXPECT_EQ(level(), 21);
  EXPECT_FALSE(ctl->isFadingIn());
}

TEST_F(PlaylistControllerTest, PauseWhileWaitingForTheBackEndCancelsTheStart) {
  storeLink(video);
  controller();
  startPractice();
  // A start that is still waiting counts as something to pause, so this returns true although no
  // music has played yet.
  EXPECT_TRUE(ctl->pauseByUser());
  player->onReady(0);
  EXPECT_EQ(player->count("play"), 0);

  ctl->resumeByUser();  // ready now: plays at once
  EXPECT_EQ(player->count("play"), 1);
  // A resume goes straight to the practice's steady level. The clock still stands at the start,
  // where a fade-in would have given 0.
  EXPECT_EQ(level(), 60);

  // Nothing playing and nothing waiting: nothing to pause.
  player->onError(2);
  EXPECT_FALSE(ctl->pauseByUser());
}

TEST_F(PlaylistControllerTest, ResumeBeforeTheBackEndIsReadyWaitsForIt) {
  playSteadily();
  ASSERT_TRUE(ctl->pauseByUser());
  // The error arrives while the music is paused, so the resume finds a back end that has to load
  // again. The wish to play has to outlast that load, until the ready report.
  player->onError(5);
  player->calls.clear();
  ctl->resumeByUser();
  EXPECT_EQ(player->calls, (std::vector<std::string>{"reload", "load"}));
  player->onReady(0);
  EXPECT_TRUE(ctl->isPlaying());
}

TEST_F(PlaylistControllerTest, TeacherPauseEndsWithThePractice) {
  struct Case {
    const char* name;
    std::function<void()> next;
  };
  // A teacher's pause belongs to one practice. If it outlived a start, an end or a closing, the
  // next practice would begin silent.
  const Case cases[] = {
      {"start", [this] { startPractice(); }},
      {"end", [this] { endPractice(); }},
      {"close", [this] { closeCapsule(); }},
  };
  for (const auto& c : cases) {
    reset();
    playSteadily();
    ASSERT_TRUE(ctl->pauseByUser());
    c.next();
    EXPECT_FALSE(ctl->userPaused()) << c.name;
  }
}

TEST_F(PlaylistControllerTest, VolumeBetweenPracticesBecomesTheDefault) {
  const std::pair<int, int> cases[] = {{150, 100}, {-5, 0}, {45, 45}};
  for (auto [chosen, stored] : cases) {
    reset();
    // No practice is running, so the choice becomes the stored default after being limited to 0 to
    // 100.
    controller().userSetVolume(chosen);
    EXPECT_EQ(ctl->baseVolume(), stored) << chosen;
    EXPECT_EQ(ctl->defaultVolume(), stored);
    EXPECT_EQ(settings.integer("music.volume.default"), stored);
    // A second controller built from the same store shows that the limited value was saved and is
    // not merely held by the first one.
    EXPECT_EQ(PlaylistController::create(clock, player, settings)->defaultVolume(), stored);
  }
}

TEST_F(PlaylistControllerTest, VolumeDuringAPracticeLastsForThatPractice) {
  playSteadily();
  // Drops the reports made while the practice was set up, so the check below sees just the one
  // caused by the new volume.
  volumeReports.clear();
  ctl->userSetVolume(30);
  EXPECT_EQ(player->calls, (std::vector<std::string>{"volume 30"}));
  EXPECT_EQ(ctl->baseVolume(), 30);
  EXPECT_EQ(ctl->defaultVolume(), 60);
  EXPECT_FALSE(settings.value("music.volume.default"));
  EXPECT_EQ(volumeReports, (std::vector{30}));

  // A new start goes back to the default without a volume command of its own: it fades in
  // from where the music is.
  player->calls.clear();
  startPractice();
  EXPECT_EQ(ctl->baseVolume(), 60);
  EXPECT_EQ(volumeReports.back(), 60);
  EXPECT_EQ(player->calls, (std::vector<std::string>{"play"}));
  updateAt(30);
  // Ten seconds into the new fade-in the level runs from the 30 it had towards 60: 30 + 0.354 × 30
  // = 40.6, so 40. Starting again from 0 would make playing music drop out.
  EXPECT_EQ(level(), 30 + static_cast<int>(std::pow(0.5, 1.5) * 30));

  ctl->userSetVolume(50);
  // A volume chosen during a practice is written to the settings only through this call;
  // userSetVolume(30) above left the stored default absent.
  ctl->saveAsDefault();
  EXPECT_EQ(settings.integer("music.volume.default"), 50);
  EXPECT_EQ(volumeReports.back(), 50);
}

TEST_F(PlaylistControllerTest, VolumeChangedDuringTheFadeOutIsFollowedByTheFade) {
  playSteadily();
  updateWithLeft(15);
  player->calls.clear();
  ctl->userSetVolume(30);
  // During the fade-out the new volume is only the level the fade is measured from. Sending 30 at
  // once would be a jump up from 21; the next update gives 0.354 × 30 = 10.6, so 10.
  EXPECT_TRUE(player->calls.empty());
  ctl->update();
  EXPECT_EQ(level(), static_cast<int>(std::pow(0.5, 1.5) * 30));
}

TEST_F(PlaylistControllerTest, LoadTimeoutWarnsAndReloadsEveryTwelveSeconds) {
  storeLink(video);
  controller();
  // The limit is passed, not merely reached: 12 s does nothing and 12.25 s reloads. The wait then
  // starts over at the reload, so 24.25 s is exactly 12 s later and still quiet, and 24.5 s
  // reloads again.
  const std::pair<double, long> reloads[] = {{12, 0}, {12.25, 1}, {24.25, 1}, {24.5, 2}};
  for (auto [at, expected] : reloads) {
    updateAt(at);
    EXPECT_EQ(player->count("reload"), expected) << at;
  }
  EXPECT_EQ(ctl->status(),
            inEdition("인터넷이 안 돼서 음악을 못 불러왔어요. 다시 붙는 중이에요. 타이머와 끝 알림음은 그대로 돼요",
                      "No internet, so the music couldn't load. Reconnecting… The timer and end sound still work"));
  EXPECT_EQ(ctl->statusKind(), MusicStatusKind::warn);

  // The ready report ends the waiting, so a much later update does not reload.
  player->onReady(0);
  updateAt(100);
  EXPECT_EQ(player->count("reload"), 2);
}

TEST_F(PlaylistControllerTest, BufferingLongerThanEightSecondsWarns) {
  playSteadily();
  player->onState(1);
  player->onState(3);  // at 20 s
  // Buffering began at 20 s, so this is exactly 8 s and the status has not changed yet. The
  // warning needs more than that.
  updateAt(28);
  EXPECT_EQ(ctl->statusKind(), MusicStatusKind::playing);
  updateAt(28.25);
  EXPECT_EQ(ctl->status(), inEdition("음악이 끊겼어요. 인터넷을 확인해 주세요",
                                     "The music stopped. Check your internet connection"));
  EXPECT_EQ(ctl->statusKind(), MusicStatusKind::warn);
  // The warning concerns the status alone. The controller still counts the music as playing, so a
  // practice keeps its fades when the connection returns.
  EXPECT_TRUE(ctl->isPlaying());

  // Playback resumed in time: no warning.
  player->onState(3);
  updateAt(30);
  player->onState(1);
  const size_t shown = statuses.size();
  updateAt(60);
  EXPECT_EQ(statuses.size(), shown);
}

TEST_F(PlaylistControllerTest, UpToFiveBrokenPlaylistEntriesAreSkipped) {
  storeLink(video, list);
  readyController(12);
  startPractice();
  // Skipping needs a playlist of known length that is playing, hence the 12 songs and the started
  // practice. The limit keeps a list of broken entries from being skipped through without end.
  for (int i = 0; i < 5; ++i) player->onError(150);
  EXPECT_EQ(player->count("next"), 5);
  EXPECT_TRUE(ctl->isPlaying());
  EXPECT_EQ(ctl->statusKind(), MusicStatusKind::ready);

  // The sixth error in a row is not skipped: it stops the music and shows the error.
  player->onError(150);
  EXPECT_EQ(player->count("next"), 5);
  EXPECT_FALSE(ctl->isPlaying());
  EXPECT_EQ(ctl->statusKind(), MusicStatusKind::error);
}

TEST_F(PlaylistControllerTest, PlayingAgainResetsTheSkipCount) {
  storeLink(video, list);
  readyController(12);
  startPractice();
  for (int i = 0; i < 3; ++i) player->onError(101);
  // Playback in between sets the count back to 0. Without that, the third of the next five errors
  // would be the sixth in total and would stop the music.
  player->onState(1);
  for (int i = 0; i < 5; ++i) player->onError(5);
  EXPECT_EQ(player->count("next"), 8);
  EXPECT_TRUE(ctl->isPlaying());
}

TEST_F(PlaylistControllerTest, ErrorsOutsideAPlayingPlaylistAreShownAtOnce) {
  struct Case {
    const char* name;
    std::optional<std::string> playlist;
    int songs;
    int code;
  };
  // Each case lacks one thing that skipping needs: an error about a single entry, a playlist, or a
  // known number of songs.
  const Case cases[] = {
      {"code that is not about one entry", list, 12, 2},
      {"single video", std::nullopt, 0, 150},
      {"playlist of unknown length", list, 0, 100},
  };
  for (const auto& c : cases) {
    reset();
    storeLink(video, c.playlist);
    readyController(c.songs);
    startPractice();
    player->onError(c.code);
    EXPECT_EQ(player->count("next"), 0) << c.name;
    EXPECT_EQ(ctl->statusKind(), MusicStatusKind::error) << c.name;
  }
}

TEST_F(PlaylistControllerTest, UnloadablePlaylistFallsBackToTheLinksVideo) {
  storeLink(video, list);
  settings.set("music.pos." + video, 33);
  controller();
  // Giving up the playlist also removes it from the settings, so a later start of the app does not
  // try it again. The video is then loaded from its own stored position, 33, and not from the
  // playlist's.
  player->onNoList();
  EXPECT_FALSE(ctl->listID());
  EXPECT_FALSE(settings.value("music.list"));
  ASSERT_EQ(player->loads.size(), 2u);
  EXPECT_EQ(player->loads[1], (FakePlayer::Load{video, std::nullopt, 33, 0}));

  player->onReady(0);
  // The usual text for playing is replaced by the note about the first song, because the teacher
  // still has to learn why the rest of the list is missing.
  player->onState(1);
  EXPECT_EQ(ctl->status(), inEdition("재생목록이 앱에서 안 돼서 첫 곡 하나로 틀고 있어요",
                                     "The playlist can't play in the app, so the first song is playing"));
  EXPECT_EQ(ctl->statusKind(), MusicStatusKind::warn);

  // A later report of the same kind has no list left to give up.
  player->onNoList();
  EXPECT_EQ(player->loads.size(), 2u);
}

TEST_F(PlaylistControllerTest, UnloadablePlaylistWithoutVideoIsAnError) {
  storeLink("", list);
  controller();
  player->onNoList();
  // There is no video to fall back to, so no second load is made and the status asks for a
  // different link.
  EXPECT_EQ(player->loads.size(), 1u);
  EXPECT_EQ(ctl->status(),
            inEdition("이 재생목록은 앱에서 틀 수 없어요. 영상 주소(watch?v=…)를 넣어 주세요",
                      "This playlist can't play in the app. Paste a video link (watch?v=…) instead"));
  EXPECT_EQ(ctl->statusKind(), MusicStatusKind::error);
}

TEST_F(PlaylistControllerTest, PositionIsStoredUnderThePlaylistOrTheVideo) {
  // Each case pairs a playlist with the key its position is expected under. A playlist keeps one
  // position and index for the whole list, whichever video the link names.
  const std::pair<std::optional<std::string>, std::string> cases[] = {{std::nullopt, video}, {list, list}};
  for (const auto& [playlist, key] : cases) {
    reset();
    storeLink(video, playlist);
    playSteadily();
    player->position = {61.25, 4};
    ctl->pauseByUser();
    EXPECT_EQ(settings.number("music.pos." + key), 61.25) << key;
    EXPECT_EQ(settings.integer("music.pos." + key + ".idx"), 4) << key;
  }
}

TEST_F(PlaylistControllerTest, NonFinitePositionAnswersAreNotStored) {
  for (double answer : {nan, inf, -inf}) {
    reset();
    playSteadily();
    player->position = {answer, 1};
    ctl->pauseByUser();
    // The question is still asked. It is the answer that is dropped, and its index with it, so
    // that no index is kept without a position that belongs to it.
    EXPECT_EQ(player->count("position"), 1);
    EXPECT_FALSE(settings.value("music.pos." + video)) << answer;
    EXPECT_FALSE(settings.value("music.pos." + video + ".idx")) << answer;
  }
}

TEST_F(PlaylistControllerTest, LatePositionAnswerIsStoredUnderTheKeyOfThePause) {
  playSteadily();
  ctl->pauseByUser();
  // The link changes while the answer is outstanding. The key has to be fixed at the pause, or the
  // old video's 12 s would become the start of the new one.
  ctl->setVideo("zyxwvutsrqp", std::nullopt, std::nullopt);
  ASSERT_EQ(player->pending.size(), 1u);
  player->pending[0](12, 0);
  EXPECT_EQ(settings.number("music.pos." + video), 12);
  EXPECT_FALSE(settings.value("music.pos.zyxwvutsrqp"));
}

TEST_F(PlaylistControllerTest, NothingHappensOnceTheControllerIsGone) {
  playSteadily();
  ctl->pauseByUser();
  // The fake player outlives the controller and still holds its callbacks and the unanswered
  // question. Those must not keep the controller alive, or the answer below would be stored, and
  // must not reach into a destroyed one.
  ctl.reset();
  player->calls.clear();
  // at() fails the test with an exception if no question was kept, where an index past the end
  // would be undefined.
  player->pending.at(0)(12, 0);
  player->onReady(1);
  player->onState(0);
  player->onError(2);
  player->onVideo("other");
  player->onNoList();
  EXPECT_FALSE(settings.value("music.pos." + video));
  EXPECT_TRUE(player->calls.empty());
}

TEST_F(PlaylistControllerTest, StatusTextsInTheEditionsLanguage) {
  struct Case {
    const char* name;
    std::function<void()> act;
    std::string kr, en;
    MusicStatusKind kind;
  };
  // The actions decide for themselves when the controller is created, because some have to store a
  // link first and others need it to be missing.
  const Case cases[] = {
      {"no link", [this] { controller(); }, "아직 플리 주소가 없어요", "No playlist link yet", MusicStatusKind::none},
      {"ready", [this] { readyController(0); }, "준비됐어요", "Ready", MusicStatusKind::ready},
      {"ready with a playlist",
       [this] {
         storeLink(video, list);
         readyController(7);
       },
       "준비됐어요 · 재생목록 7곡", "Ready · 7 songs in playlist", MusicStatusKind::ready},
      {"playing",
       [this] {
         readyController(0);
         player->onState(1);
       },
       "나오는 중이에요", "Playing", MusicStatusKind::playing},
      {"paused while not playing",
       [this] {
         storeLink(video, list);
         readyController(3);
         player->onState(1);
         player->onState(2);
       },
       "준비됐어요 · 재생목록 3곡", "Ready · 3 songs in playlist", MusicStatusKind::ready},
      {"autoplay blocked",
       [this] {
         readyController(0);
         player->onError(-1);
       },
       "자동재생이 막혔어요. 노트북 화면의 플리 창에서 ▶를 한 번 눌러 주세요",
       "Autoplay was blocked. Press ▶ once in the player window on your laptop screen", MusicStatusKind::warn},
      {"start without a link", [this] { startPractice(); },
       "플리 주소가 없어서 음악 없이 시작했어요. 처음 준비 2번에 주소를 넣어 주세요",
       "Started without music because there's no playlist link. Add one under Settings → Music",
       MusicStatusKind::warn},
      {"source changed to nothing",
       [this] {
         storeLink(video);
         controller().selection = [] { return std::nullopt; };
         ctl->sourceChanged();
       },
       "아직 플리 주소가 없어요", "No playlist link yet", MusicStatusKind::none},
  };
  for (const auto& c : cases) {
    // Runs before the action, so the controller an action creates sees only what that action has
    // stored.
    reset();
    c.act();
    EXPECT_EQ(ctl->status(), inEdition(c.kr, c.en)) << c.name;
    EXPECT_EQ(ctl->statusKind(), c.kind) << c.name;
  }
}

TEST_F(PlaylistControllerTest, ErrorTextsInTheEditionsLanguage) {
  struct Case {
    int code;
    std::string kr, en;
    MusicStatusKind kind;
  };
  const std::string blockedPlay = "This video can't play in the app. The owner blocked it or it no longer exists. Paste another link";
  const std::string blockedPlayKr = "이 영상은 앱에서 틀 수 없어요. 영상 주인이 막았거나 없는 영상이에요. 다른 주소를 넣어 주세요";
  // Most of these codes would lead to a skip in a playing playlist. Here the link is a single
  // video and no practice runs, so each report shows its text at once and replaces the one before.
  const Case cases[] = {
      {2, "주소가 잘못됐어요. 유튜브에서 주소를 다시 복사해 주세요", "The link looks wrong. Copy it from YouTube again",
       MusicStatusKind::error},
      {5, "이 영상은 지금 틀 수 없어요. 다른 주소를 넣어 주세요 (오류 5)",
       "This video can't play right now. Paste another link (error 5)", MusicStatusKind::error},
      {100, "없거나 비공개인 영상이에요. 다른 주소를 넣어 주세요",
       "This video doesn't exist or is private. Paste another link", MusicStatusKind::error},
      {101, blockedPlayKr, blockedPlay, MusicStatusKind::error},
      {150, blockedPlayKr, blockedPlay, MusicStatusKind::error},
      {153, "유튜브가 앱 재생을 막았어요 (오류 153). 조작 창 맨 아래 \"개선 의견 보내기\"로 알려 주세요",
       "YouTube blocked playback in the app (error 153). Let us know with \"Send feedback\" at the bottom of the " +
           Edition::current().appName() + " window",
       MusicStatusKind::error},
      {-2, "음악 창이 멈춰서 다시 켜는 중이에요", "The music window stopped. Restarting it…", MusicStatusKind::warn},
      {42, "음악을 틀 수 없어요 (오류 42)", "Can't play the music (error 42)", MusicStatusKind::error},
      {-7, "음악을 틀 수 없어요 (오류 -7)", "Can't play the music (error -7)", MusicStatusKind::error},
  };
  readyController();
  for (const auto& c : cases) {
    player->onError(c.code);
    EXPECT_EQ(ctl->status(), inEdition(c.kr, c.en)) << c.code;
    EXPECT_EQ(ctl->statusKind(), c.kind) << c.code;
  }
}

TEST_F(PlaylistControllerTest, SourceTextReplacesTheKeyedTexts) {
  std::vector<std::string> asked;
  struct Step {
    std::function<void()> act;
    std::string text;
    MusicStatusKind kind;
  };
  // The steps build on one another with the same controller. For example, error 150 is shown and
  // not skipped because the error -2 before it has already ended playback, although the link has a
  // playlist.
  const Step steps[] = {
      {[this] { updateAt(12.25); }, "src loadTimeout", MusicStatusKind::warn},
      {[this] { player->onReady(3); }, "src ready:3", MusicStatusKind::ready},
      {[this] { player->onError(-1); }, "src autoplay", MusicStatusKind::warn},
      {[this] {
         startPractice();
         player->onState(1);
       },
       inEdition("나오는 중이에요", "Playing"), MusicStatusKind::playing},  // no key
      {[this] {
         player->onState(3);
         advanceAndUpdate(8.25);
       },
       "src buffering", MusicStatusKind::warn},
      {[this] { player->onError(-2); }, "src error:-2", MusicStatusKind::error},
      {[this] { player->onError(150); }, "src error:150", MusicStatusKind::error},
      {[this] {
         ctl->selection = [] { return std::nullopt; };
         ctl->sourceChanged();
       },
       "src none", MusicStatusKind::none},
      {[this] { startPractice(); }, "src noSource", MusicStatusKind::warn},
  };
  storeLink(video, list);
  controller().sourceText = [&](const std::string& key) -> std::optional<std::string> {
    asked.push_back(key);
    return "src " + key;
  };
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(ctl->status(), step.text);
    EXPECT_EQ(ctl->statusKind(), step.kind) << step.text;
  }
  // One question for each of the nine steps except "playing", which has no key. The loading text
  // from creation does not count, since sourceText was not set at that time.
  EXPECT_EQ(asked.size(), 8u);

  // A source without a text of its own leaves the built-in one in place.
  ctl->sourceText = [](const std::string&) { return std::nullopt; };
  ctl->sourceChanged();
  EXPECT_EQ(ctl->status(), inEdition("아직 플리 주소가 없어요", "No playlist link yet"));
}

TEST_F(PlaylistControllerTest, RestartedBackEndResumesTheMusic) {
  playSteadily();
  // The back end is gone, so playback ends, but the practice goes on and the music is to resume.
  // The wait for a ready report starts here, at 20 s, and passes its limit 12.25 s later.
  player->onError(-2);
  EXPECT_FALSE(ctl->isPlaying());
  advanceAndUpdate(12.25);  // counts as loading again
  EXPECT_EQ(player->count("reload"), 1);
  player->onReady(0);
  EXPECT_TRUE(ctl->isPlaying());
  EXPECT_EQ(player->count("play"), 1);

  // Not after the teacher paused it.
  ASSERT_TRUE(ctl->pauseByUser());
  // The teacher's pause is stronger than the restart: the same two reports that resumed the music
  // above now leave it stopped.
  player->onError(-2);
  player->onReady(0);
  EXPECT_FALSE(ctl->isPlaying());
}

TEST_F(PlaylistControllerTest, AutoplayBlockedLeavesPlaybackAlone) {
  playSteadily();
  // Only the status changes. The music still counts as playing and no command is sent, so one
  // press in the player window is enough to let it go on.
  player->onError(-1);
  EXPECT_TRUE(ctl->isPlaying());
  EXPECT_TRUE(player->calls.empty());
}

TEST_F(PlaylistControllerTest, SingleVideoRepeatsAtItsEnd) {
  struct Case {
    const char* name;
    std::optional<std::string> playlist;
    bool playing;
    std::vector<std::string> calls;
  };
  // A single video is taken back to its start by the controller, and played again only if music
  // was playing. For a playlist no command is sent, since a seek would interfere with its move to
  // the next song.
  const Case cases[] = {
      {"single video playing", std::nullopt, true, {"seek 0", "play"}},
      {"single video stopped", std::nullopt, false, {"seek 0"}},
      {"playlist", list, true, {}},
  };
  for (const auto& c : cases) {
    reset();
    storeLink(video, c.playlist);
    readyController();
    if (c.playing) {
      startPractice();
      player->calls.clear();
    }
    player->onState(0);
    EXPECT_EQ(player->calls, c.calls) << c.name;
  }
}

TEST_F(PlaylistControllerTest, TitlesAreShownForWhatPlays) {
  storeLink(video);
  settings.set("music.title", "Stored song");
  std::vector<std::pair<std::string, PlaylistController::TitleDone>> asked;
  // Keeps the questions instead of answering them, so the test can answer late, out of order or
  // with nothing.
  controller().titleFetcher = [&](const std::string& id, PlaylistController::TitleDone done) {
    asked.emplace_back(id, std::move(done));
  };
  readyController();
  startPractice();
  EXPECT_EQ(display->songs, (std::vector<std::string>{"Stored song"}));

  player->onVideo("bbbbbbbbbbb");
  player->onVideo("ccccccccccc");
  ASSERT_EQ(asked.size(), 2u);
  // The answer for a video that has since been replaced is remembered but not shown, or the
  // display would name the wrong song.
  asked[0].second("Song B");  // no longer playing
  // An empty title is ignored and does not settle the question, so the proper answer that follows
  // is still shown.
  asked[1].second("");
  asked[1].second("Song C");
  EXPECT_EQ(display->songs, (std::vector<std::string>{"Stored song", "Song C"}));

  // The late answer from before is used now, with no second question.
  player->onVideo("bbbbbbbbbbb");  // known now
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(display->songs.back(), "Song B");

  updateWithLeft(10);  // fading: titles stay as they are
  player->onVideo("ddddddddddd");
  EXPECT_EQ(asked.size(), 2u);
  // The video itself is still followed during the fade, although its title is neither asked for
  // nor shown.
  EXPECT_EQ(ctl->currentVideo(), "ddddddddddd");
}

TEST_F(PlaylistControllerTest, PlaylistOnlyLinkShowsItsTitle) {
  storeLink("", list);
  settings.set("music.title", "Class mix");
  readyController(5);
  startPractice();
  EXPECT_EQ(display->songs, (std::vector<std::string>{"Class mix"}));
}

TEST_F(PlaylistControllerTest, SwitchingMusicOffStopsItAndKeepsItOff) {
  playSteadily();
  ctl->setEnabled(false);
  // Switching off is immediate, without the three-second fade of a closed capsule: silence, pause,
  // then the position, so the place in the song is kept.
  EXPECT_EQ(player->calls, (std::vector<std::string>{"volume 0", "pause", "position"}));
  EXPECT_EQ(display->states.back(), "off");
  EXPECT_EQ(settings.boolean("music.on"), false);

  player->calls.clear();
  startPractice();
  EXPECT_TRUE(player->calls.empty());
  EXPECT_FALSE(ctl->pauseByUser());
}

TEST_F(PlaylistControllerTest, MusicSwitchedOffWhileLoadingDoesNotStartWhenReady) {
  storeLink(video);
  controller();
  startPractice();
  // Switching off also cancels a start that is waiting for the back end; the ready report alone
  // would otherwise begin the music.
  ctl->setEnabled(false);
  player->onReady(0);
  EXPECT_EQ(player->count("play"), 0);
}

TEST_F(PlaylistControllerTest, NewLinkIsStoredAndLoaded) {
  settings.set("music.title", "Old");
  playSteadily();
  // Without a title, the one stored for the old link has to go, or it would be shown for the new
  // video. Loading starts at 0 because no position is stored for this playlist.
  ctl->setVideo("zyxwvutsrqp", "PLother00001", std::nullopt);
  EXPECT_EQ(settings.string("music.video"), "zyxwvutsrqp");
  EXPECT_EQ(settings.string("music.list"), "PLother00001");
  EXPECT_FALSE(settings.value("music.title"));
  EXPECT_EQ(player->loads.back(), (FakePlayer::Load{"zyxwvutsrqp", "PLother00001", 0, 0}));
  EXPECT_FALSE(ctl->isPlaying());

  // The practice goes on with the new link, faded in again.
  player->calls.clear();
  player->onReady(4);
  EXPECT_EQ(player->calls, (std::vector<std::string>{"volume 0", "play"}));

  // A link without a playlist removes the stored one; left in place, it would take over the new
  // video's link and its position.
  ctl->setVideo(video, std::nullopt, "With title");
  EXPECT_FALSE(settings.value("music.list"));
  EXPECT_EQ(settings.string("music.title"), "With title");
  ctl->setTitle("Renamed");
  EXPECT_EQ(settings.string("music.title"), "Renamed");
  player->onReady(0);
  EXPECT_EQ(display->songs.back(), "Renamed");
}

// The level 0 at the end of one practice is not the new player's: a back end that became ready
// again (a new link, the other source, a restart) hears the start's level before it plays.
TEST_F(PlaylistControllerTest, ANewBackEndHearsTheLevelBeforeItPlays) {
  // Three ways to end up with a new back end after a practice. Each has to make the controller
  // forget the level it last sent.
  const std::function<void()> changes[] = {
      [this] { ctl->setVideo("zyxwvutsrqp", std::nullopt, std::nullopt); },
      [this] {
        ctl->selection = [] { return std::optional<std::string>("files"); };
        ctl->sourceChanged();
      },
      [this] { player->onError(-2); },
  };
  for (const auto& change : changes) {
    reset();
    playSteadily();
    endPractice();
    // No update came between 60 and the end, so the end itself sent this 0. It is the level the
    // controller remembers.
    ASSERT_EQ(level(), 0);
    change();
    player->onReady(0);
    player->calls.clear();
    clock->advance(60);
    startPractice();
    // A level that is already known is not sent again. If the old 0 still counted, "volume 0"
    // would be missing here and the new back end would begin at a level of its own.
    EXPECT_EQ(player->calls, (std::vector<std::string>{"volume 0", "play"}));
  }
}

TEST_F(PlaylistControllerTest, SourceChangeLoadsTheSelection) {
  storeLink(video);
  readyController();
  ctl->selection = [] { return std::optional<std::string>("files"); };
  ctl->sourceChanged();
  EXPECT_EQ(player->loads.back().videoID, "files");
  EXPECT_EQ(ctl->statusKind(), MusicStatusKind::loading);
  // The number of songs belonged to the old source and starts from 0 until the new one reports
  // ready.
  EXPECT_EQ(ctl->listCount(), 0);
}

TEST_F(PlaylistControllerTest, ClockSetBackDuringARampDoesNotJumpTheLevel) {
  playSteadily();
  updateWithLeft(15);
  lengthen(300);
  ctl->update();
  ASSERT_EQ(level(), 21);
  // The ramp is now 60 s before its own beginning. Taken as it stands, 21 + 39 × (-60) would be
  // far below 0, so a negative time has to count as the beginning.
  advanceAndUpdate(-60);
  EXPECT_EQ(level(), 21);

  reset();
  playSteadily();
  closeCapsule();
  // The same for the closing fade: 60 × (1 + 60 / 3) would be 1260, so the level has to stay at
  // the 60 it started from.
  advanceAndUpdate(-60);
  EXPECT_EQ(level(), 60);
}

}  // namespace
