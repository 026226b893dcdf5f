#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/JsonSettingsStore.h"
#include "base/MainLoopScheduler.h"
#include "music/FileSource.h"
#include "music/GstFileSource.h"
#include "music/MusicSourceHub.h"
#include "music/PlaylistController.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/FakeMusicPlayers.h"
#include "tests/support/SineWAV.h"
#include "tests/support/SinkRecording.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToneLevel.h"
#include "timer/Clock.h"

namespace tavi {
namespace {

using namespace std::chrono_literals;

constexpr Date t0 = 1767268800;
constexpr double tone = 440;

// The controller over the source switch, with YouTube recorded and the folder played for real to
// the harness's null sink; the practice clock is the test's.
class MusicSwitchSoundTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_getenv("HARNESS_DIR"), nullptr) << "run the tests under scripts/harness.sh";
    test::writeSineWAV(folder / "tone.wav", 30, tone);
    settings.set(FileSource::folderKey, folder.path().string());
    settings.set("music.video", "abcdefghijk");
    files = makeFileSource(settings, scheduler);
    hub = MusicSourceHub::create(youtube, files, settings);
    playlist = PlaylistController::create(clock, hub, settings);
    hub->attach(playlist, [](const std::string&, PlaylistController::TitleDone done) { done(std::nullopt); });
  }

  void start(double minutes) {
    end = clock->now() + minutes * 60;
    playlist->receive(Snapshot{.phase = Phase::run, .end = end}, Cue{CueKind::start, clock->now(), std::nullopt});
  }
  void finish() {
    clock->setNow(end);
    playlist->receive(Snapshot{.phase = Phase::end, .end = end}, Cue{CueKind::end, end, std::nullopt});
  }
  // Seconds of the track the folder player has put out.
  double played() {
    files->savePosition();
    const auto place = settings.value(FileSource::posKey);
    return place && place->contains("seconds") ? (*place)["seconds"].get<double>() : 0;
  }

  test::TempDir folder;
  JsonSettingsStore settings;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(t0);
  std::shared_ptr<MainLoopScheduler> scheduler = std::make_shared<MainLoopScheduler>();
  std::shared_ptr<test::FakeYouTube> youtube = std::make_shared<test::FakeYouTube>();
  std::shared_ptr<FileSource> files;
  std::shared_ptr<MusicSourceHub> hub;
  std::shared_ptr<PlaylistController> playlist;
  Date end = 0;
};

// A practice with YouTube ends at level 0; the folder, chosen then, has its own level until told
// otherwise, and must not be heard before the fade-in raises the level.
TEST_F(MusicSwitchSoundTest, TheFirstPracticeAfterASwitchStartsSilentAndFadesIn) {
  youtube->onReady(0);
  start(10);
  clock->advance(60);
  playlist->update();
  finish();
  ASSERT_EQ(youtube->calls.back(), "position");
  ASSERT_NE(std::find(youtube->calls.begin(), youtube->calls.end(), "volume 0"), youtube->calls.end());

  hub->select(MusicSourceKind::files);
  ASSERT_TRUE(test::waitUntil([&] { return playlist->statusKind() == MusicStatusKind::ready; }, 30s))
      << playlist->status();
  test::SinkRecording recording;
  ASSERT_TRUE(test::waitUntil([&] { return recording.length() > 0.1 * test::SinkRecording::rate; }, 10s))
      << "parec records nothing";

  clock->advance(60);
  const std::size_t startedAt = recording.length();
  start(10);
  ASSERT_TRUE(files->isPlaying());
  // Half a second of the track has gone to the sink at the start's level.
  ASSERT_TRUE(test::waitUntil([&] { return played() > 0.5; }, 30s)) << played();
  test::waitUntil([] { return false; }, 200ms);
  const std::vector<float> first = recording.samples();
  EXPECT_LT(test::peak(first, startedAt, first.size()), 0.001)
      << "heard within the first " << (first.size() - startedAt) / test::SinkRecording::rate << " s";

  // Ten seconds into the fade-in the level is 21: the tone comes through.
  clock->advance(10);
  playlist->update();
  const std::size_t raisedAt = recording.length();
  EXPECT_TRUE(test::waitUntil(
      [&] {
        const std::vector<float> s = recording.samples();
        const std::size_t from = std::max(raisedAt, s.size() - std::min<std::size_t>(s.size(), 9600));
        return s.size() > from + 4800 && test::toneLevel(s, from, s.size(), test::SinkRecording::rate, tone) > 0.05;
      },
      30s))
      << "the faded-in folder music was never heard";
}

}  // namespace
}  // namespace tavi
