/*
 * Runs the audio code against real GStreamer: the file probe, the folder player and the monitor of
 * the default output. The sound files are mostly sine tones made on the spot, so the level at one
 * frequency tells which track plays and how loud. In the offline tests a call to render() moves
 * the sound forward, and the end of a track then has to be waited for, because the step to the
 * next one runs on the main loop. Two of the tests need the sound server that the harness script
 * sets up, and drive or record it with command-line tools.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/JsonSettingsStore.h"
#include "base/MainLoopScheduler.h"
#include "music/GstAudioFileProbe.h"
#include "music/GstFileSource.h"
#include "music/GstOutputMonitor.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/ReadFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SineWAV.h"
#include "tests/support/SinkRecording.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToneLevel.h"

namespace tavi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int rate = 44100;
// Given to make(), this format selects rendering into memory; std::nullopt there selects a real
// output.
constexpr AudioFormat offline{rate, 2};
// The first use of GStreamer in a process may scan its plugins.
constexpr auto loadTimeout = 30s;

// Keeps just whether the run gave a result, which is what Case::made and the assertions need.
bool tool(const std::vector<std::string>& argv) { return test::runTool(argv).has_value(); }

TEST(GstAudioFileProbeTest, OpensAudioFilesAndRefusesTheRest) {
  test::TempDir dir;
  test::writeSineWAV(dir / "tone.wav", 1.0, 440);
  test::writeSineWAV(dir / "titled.wav", 0.5, 440, 0.5, "Wave Title");
  std::ofstream(dir / "empty.mp3");
  std::ofstream(dir / "notes.wav") << "not a sound";
  const std::string whole = test::readFile(dir / "tone.wav");
  // A plain PCM WAV header takes 44 bytes, so this file announces a second of sound and holds
  // none.
  std::ofstream(dir / "header.wav", std::ios::binary) << whole.substr(0, 44);
  std::ofstream(dir / "half.wav", std::ios::binary) << whole.substr(0, whole.size() / 2);
  std::string noise(20000, '\0');
  // The fixed seed gives the same bytes on each run, so the outcome for noise.flac cannot vary.
  std::mt19937 random(7);
  for (char& c : noise) c = static_cast<char>(random());
  std::ofstream(dir / "noise.flac", std::ios::binary) << noise;
  fs::create_directory(dir / "folder.mp3");
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The probe
  // has to refuse it without getting stuck.
  ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);

  // One file with the answer expected for it. `made` is false when the tool that should write the
  // file failed; that is reported once, and the comparison for this file is then left out.
  struct Case {
    std::string name;
    bool made;
    std::optional<double> seconds;  // none: not playable
    int sampleRate = rate;
    std::optional<std::string> title = std::nullopt;
  };
  // The tools run while this list is being built, so tone.wav, the input for lame and ffmpeg, has
  // to exist before it.
  std::vector<Case> cases = {
      {"tone.wav", true, 1.0},
      {"titled.wav", true, 0.5, rate, "Wave Title"},
      // A file cut short plays as far as it goes.
      {"half.wav", true, 0.5},
      {"empty.mp3", true, std::nullopt},
      {"notes.wav", true, std::nullopt},
      {"header.wav", true, std::nullopt},
      {"noise.flac", true, std::nullopt},
      {"folder.mp3", true, std::nullopt},
      {"pipe.mp3", true, std::nullopt},
      {"flac48k.flac", tool({"sox", "-n", "-r", "48000", "-c", "1", "--comment", "TITLE=Flac Song",
                             (dir / "flac48k.flac").string(), "synth", "1.5", "sine", "440"}),
       1.5, 48000, "Flac Song"},
      {"song.mp3", tool({"lame", "--quiet", "--tt", " Song ", (dir / "tone.wav").string(), (dir / "song.mp3").string()}),
       1.0, rate, " Song "},
      {"tune.m4a", tool({"ffmpeg", "-loglevel", "error", "-i", (dir / "tone.wav").string(), "-metadata", "title=Tune",
                         (dir / "tune.m4a").string()}),
       1.0, rate, "Tune"},
      {"sound.aiff", tool({"ffmpeg", "-loglevel", "error", "-i", (dir / "tone.wav").string(), (dir / "sound.aiff").string()}),
       1.0},
      // No CAF demuxer on this platform: a candidate that is skipped.
      {"clip.caf", tool({"sox", "-n", "-r", "44100", "-c", "2", (dir / "clip.caf").string(), "synth", "1", "sine", "440"}),
       std::nullopt},
  };
  // Root can read a file whatever its mode bits say, so the locked file proves something for other
  // users only.
  if (::geteuid() != 0) {
    test::writeSineWAV(dir / "locked.wav", 0.5, 440);
    ::chmod((dir / "locked.wav").c_str(), 0);
    cases.push_back({"locked.wav", true, std::nullopt});
  }
  std::vector<fs::path> files;
  for (const auto& c : cases) {
    // A file that could not be made still goes into `files`, which keeps the indexes of `cases`
    // and the results in step.
    EXPECT_TRUE(c.made) << c.name << " could not be made";
    files.push_back(dir / c.name);
  }

  GstAudioFileProbe probe;
  std::optional<AudioFileProbe::Results> results;
  const auto start = std::chrono::steady_clock::now();
  // The ticket must be kept until the answer is there: letting go of it cancels the request, as
  // the next test shows.
  auto ticket = probe.probe(files, [&](AudioFileProbe::Results answer) { results = std::move(answer); });
  ASSERT_TRUE(test::waitUntil([&] { return results.has_value(); }, loadTimeout));
  // Much tighter than the wait above, so that a file which blocks for a while shows up even if the
  // probe gets past it in the end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  // There is one result per file, in the order asked, with an empty one for a file that cannot be
  // played.
  ASSERT_EQ(results->size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const auto& info = (*results)[i];
    SCOPED_TRACE(c.name);
    if (!c.made) continue;
    ASSERT_EQ(info.has_value(), c.seconds.has_value());
    if (!info) continue;
    // The tolerance leaves room for the padding that lossy encoders add around the sound.
    EXPECT_NEAR(info->seconds(), *c.seconds, 0.06);
    EXPECT_EQ(info->sampleRate, c.sampleRate);
    EXPECT_EQ(info->title, c.title);
  }
}

TEST(GstAudioFileProbeTest, DroppedTicketDropsTheAnswer) {
  test::TempDir dir;
  std::vector<fs::path> files;
  for (int i = 0; i < 20; ++i) {
    files.push_back(dir / std::to_string(i));
    files.back() += ".wav";
    test::writeSineWAV(files.back(), 0.2, 440);
  }
  GstAudioFileProbe probe;
  bool answered = false;
  // The returned ticket is reset in the same statement, while the twenty files are still to be
  // answered for.
  probe.probe(files, [&](AudioFileProbe::Results) { answered = true; }).reset();
  std::optional<AudioFileProbe::Results> later;
  // This later request is kept. Its answer shows that the probe went on working, and by then the
  // dropped one has had time to come through too.
  auto ticket = probe.probe({files[0]}, [&](AudioFileProbe::Results answer) { later = std::move(answer); });
  ASSERT_TRUE(test::waitUntil([&] { return later.has_value(); }, loadTimeout));
  // The condition is never true, so this is a fixed wait that gives a late answer its chance to
  // arrive.
  test::waitUntil([] { return false; }, 300ms);
  EXPECT_FALSE(answered);
  EXPECT_TRUE(later->at(0));
}

// The folder player with GStreamer, rendering offline.
class FileSourceGstTest : public testing::Test {
 protected:
  // The folder is still empty here. Each test writes its files first and then calls load(), which
  // reads them.
  void SetUp() override {
    settings.set(FileSource::folderKey, folder.path().string());
    source = make();
  }

  // Sources made later in a test report into the same fields, so a test can replace `source` and
  // go on using load() and the waits.
  std::shared_ptr<FileSource> make(std::optional<AudioFormat> format = offline) {
    auto made = makeFileSource(settings, scheduler, format);
    made->onVideo = [this](const std::string& id) { videos.push_back(id); };
    made->onReady = [this](int count) { ready = count; };
    made->onError = [this](int code) { errors.push_back(code); };
    return made;
  }

  // Forgets the previous outcome, so that the wait ends on the answer to this load. `videos` is
  // not cleared and goes on growing. A failed assertion leaves just this helper, not the test that
  // called it.
  void load() {
    ready.reset();
    errors.clear();
    source->load("", std::nullopt, 0, 0);
    ASSERT_TRUE(test::waitUntil([&] { return ready || !errors.empty(); }, loadTimeout));
  }

  // The next `seconds` of the offline output, interleaved stereo.
  std::vector<float> render(double seconds) {
    // Two samples come back per frame: 0.4 s is 17640 frames, or 35280 samples.
    auto samples = source->renderOffline(static_cast<std::uint32_t>(seconds * rate));
    EXPECT_TRUE(samples);
    // An empty vector lets the test go on after the failed expectation above.
    return samples.value_or(std::vector<float>{});
  }

  // The tone's level over the first `frames` frames (all by default).
  double level(const std::vector<float>& samples, double frequency, std::size_t frames = std::numeric_limits<std::size_t>::max()) {
    // The level is an amplitude: the test tone of 0.5 gives 0.5 at volume 100 and 0.3 at volume
    // 60.
    return test::toneLevel(samples, 0, frames, rate, frequency, 2);
  }

  // Waits for the end-of-track step to move on to the next track.
  void waitForNextTrack() {
    // Call this before the main loop has handled the end of the track. A step that has already run
    // is counted in `seen`, and the wait would then last until its timeout.
    const auto seen = videos.size();
    ASSERT_TRUE(test::waitUntil([&] { return videos.size() > seen; }, loadTimeout));
  }

  test::TempDir folder;
  JsonSettingsStore settings;
  std::shared_ptr<MainLoopScheduler> scheduler = std::make_shared<MainLoopScheduler>();
  std::vector<std::string> videos;
  // Empty until onReady comes, which tells "no answer yet" from a count.
  std::optional<int> ready;
  std::vector<int> errors;
  // Declared last, so the fixture lets go of it first, while the settings and the fields its
  // callbacks write to still exist.
  std::shared_ptr<FileSource> source;
};

// Where the tone stops: the last frame louder than a trace, plus one.
std::size_t soundLength(const std::vector<float>& samples) {
  // Walks back from the end on the left channel. The result is a count of frames: if the last loud
  // one has index 99, it is 100.
  for (std::size_t frame = samples.size() / 2; frame > 0; --frame)
    if (std::abs(samples[2 * (frame - 1)]) > 0.01) return frame;
  // Silence throughout, or no samples, gives zero.
  return 0;
}

TEST_F(FileSourceGstTest, PlaysTheFolderInNameOrderRoundAndRoundAtItsVolume) {
  test::writeSineWAV(folder / "1.wav", 0.4, 440);
  test::writeSineWAV(folder / "2.wav", 0.4, 660);
  // Numbers in names are compared by value, so 10.wav comes after 2.wav.
  test::writeSineWAV(folder / "10.wav", 0.4, 880);
  std::ofstream(folder / "3.mp3");
  std::ofstream(folder / "notes.wav") << "not a sound";
  load();
  // The empty file and the text file are not counted; they turn up in skippedNames() instead.
  ASSERT_EQ(ready, 3);
  EXPECT_EQ(source->trackNames(), (std::vector<std::string>{"1.wav", "2.wav", "10.wav"}));
  EXPECT_EQ(source->skippedNames(), (std::vector<std::string>{"3.mp3", "notes.wav"}));
  // The file has no title tag, so its name without the extension is used.
  EXPECT_EQ(source->title("file:10.wav"), "10");

  // The first tone comes back at the end with another volume, which shows the list starting over.
  const struct {
    double frequency;
    int volume;
  } tracks[] = {{440, 50}, {660, 100}, {880, 20}, {440, 100}};
  source->setVolume(tracks[0].volume);
  source->play();
  for (const auto& track : tracks) {
    SCOPED_TRACE(track.frequency);
    source->setVolume(track.volume);
    auto samples = render(0.4);
    // The files hold a tone of 0.5, so volume 50 should give 0.25, with a tolerance of 0.02 +
    // 0.0125.
    const double expected = 0.5 * track.volume / 100;
    EXPECT_NEAR(level(samples, track.frequency), expected, 0.02 + 0.05 * expected);
    for (double other : {440.0, 660.0, 880.0}) {
      if (other != track.frequency) {
        EXPECT_LT(level(samples, other), 0.01);
      }
    }
    // The track has ended: silence until the next one is started.
    EXPECT_LT(test::peak(render(0.1), 0, 0.1 * rate, 2), 0.001);
    waitForNextTrack();
  }
  // Five names for four tracks heard: the load announces the first track, and each of the four
  // waits adds the one that follows.
  EXPECT_EQ(videos, (std::vector<std::string>{"file:1.wav", "file:2.wav", "file:10.wav", "file:1.wav", "file:2.wav"}));
}

TEST_F(FileSourceGstTest, PlaysOggAndOpusFiles) {
  // The WAV files are kept out of the music folder, where they would be listed as tracks
  // themselves.
  test::TempDir sources;
  const struct {
    const char* name;
    double frequency;
    std::vector<std::string> codec;
  } tracks[] = {{"1.ogg", 440, {"-c:a", "libvorbis"}}, {"2.oga", 660, {"-c:a", "flac", "-f", "ogg"}},
                {"3.opus", 880, {"-c:a", "libopus"}}};
  for (const auto& track : tracks) {
    const auto wav = sources / (std::string(track.name) + ".wav");
    test::writeSineWAV(wav, 0.4, track.frequency);
    std::vector<std::string> argv = {"ffmpeg", "-loglevel", "error", "-i", wav.string()};
    // ffmpeg applies options to the file named after them, so the codec has to stand before the
    // output path.
    argv.insert(argv.end(), track.codec.begin(), track.codec.end());
    argv.push_back((folder / track.name).string());
    ASSERT_TRUE(tool(argv)) << track.name << " could not be made";
  }
  load();
  ASSERT_EQ(ready, 3);
  EXPECT_EQ(source->trackNames(), (std::vector<std::string>{"1.ogg", "2.oga", "3.opus"}));

  source->setVolume(100);
  source->play();
  for (const auto& track : tracks) {
    SCOPED_TRACE(track.name);
    // Past the track's end, so that the next one follows; lossy coding keeps the tone's level.
    auto samples = render(0.5);
    // Measures the first 0.3 s of the 0.4 s tone, which leaves out its end and the silence after
    // it.
    EXPECT_NEAR(level(samples, track.frequency, static_cast<std::size_t>(0.3 * rate)), 0.5, 0.04);
    waitForNextTrack();
  }
  EXPECT_EQ(videos, (std::vector<std::string>{"file:1.ogg", "file:2.oga", "file:3.opus", "file:1.ogg"}));
}

TEST_F(FileSourceGstTest, StartsAtTheSavedPlaceAndSeeksWithinTheTrack) {
  test::writeSineWAV(folder / "a.wav", 0.4, 440);
  test::writeSineWAV(folder / "b.wav", 0.4, 660);
  // b.wav is second by name, so a load that took no notice of the saved place would announce
  // a.wav.
  settings.set(FileSource::posKey, {{"folder", folder.path().string()}, {"file", "b.wav"}, {"seconds", 0.1}});
  load();
  ASSERT_EQ(videos, std::vector<std::string>{"file:b.wav"});
  // At the initial volume of 60, the tones of 0.5 come out at 0.3.
  source->play();
  auto samples = render(0.5);
  // Starting 0.1 s into a track of 0.4 s leaves 0.3 s, or 13230 frames. The slack of two frames is
  // for the sine itself, which is close to zero where it ends.
  EXPECT_NEAR(static_cast<double>(soundLength(samples)), 0.3 * rate, 2);
  EXPECT_NEAR(level(samples, 660, soundLength(samples)), 0.3, 0.02);

  // The segment has played out, and its end is waiting on the main loop: a seek makes it stale.
  source->seek(0.25);
  samples = render(0.5);
  // From 0.25 s there are 0.15 s left, or 6615 frames. Moving on because of the stale end would
  // have put the other track's tone here.
  EXPECT_NEAR(static_cast<double>(soundLength(samples)), 0.15 * rate, 2);
  EXPECT_NEAR(level(samples, 660, soundLength(samples)), 0.3, 0.02);
  waitForNextTrack();
  // b.wav is the last in the list, so the first track follows, from its beginning and not from the
  // saved seconds.
  EXPECT_EQ(videos.back(), "file:a.wav");
  EXPECT_NEAR(level(render(0.4), 440), 0.3, 0.02);
}

TEST_F(FileSourceGstTest, FolderOfBrokenFilesIsReportedWithoutHanging) {
  std::ofstream(folder / "empty.mp3");
  std::ofstream(folder / "text.flac") << "not a sound";
  fs::create_directory(folder / "folder.aiff");
  // As in the probe test, a FIFO without a writer would block a plain open.
  ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
  load();
  // The error takes the place of onReady and is what ends the wait in load().
  EXPECT_EQ(errors, std::vector<int>{FileSource::errNonePlayable});
  EXPECT_EQ(source->skippedNames(), (std::vector<std::string>{"empty.mp3", "folder.aiff", "pipe.wav", "text.flac"}));
  source->play();
  // There is no track, so play() starts nothing, and the render then gives no value rather than
  // silence.
  EXPECT_EQ(source->renderOffline(100), std::nullopt);
}

TEST_F(FileSourceGstTest, FileThatWentBadSinceTheLoadIsSkipped) {
  test::writeSineWAV(folder / "a.wav", 0.3, 440);
  test::writeSineWAV(folder / "b.wav", 0.3, 660);
  load();
  // Overwritten after the probe has accepted it, so the damage first shows when the player opens
  // the file.
  std::ofstream(folder / "a.wav", std::ios::trunc) << "not a sound any more";
  source->play();
  // The bad track gives silence, and the move to the next one comes through the main loop as after
  // an ordinary end.
  EXPECT_LT(test::peak(render(0.1), 0, 0.1 * rate, 2), 0.001);
  waitForNextTrack();
  EXPECT_EQ(videos.back(), "file:b.wav");
  EXPECT_NEAR(level(render(0.3), 660), 0.3, 0.02);
}

TEST_F(FileSourceGstTest, WithoutAnAudioOutputPlayingReportsNonePlayable) {
  test::writeSineWAV(folder / "tone.wav", 5, 440);
  // Replaces the offline source from SetUp() with one that plays to a real output.
  source = make(std::nullopt);
  load();
  // No sound server, and no sound card in the test machine: the automatic sink falls back to a fake one.
  test::ScopedEnv noServer("PULSE_SERVER", "unix:/nonexistent");
  source->play();
  ASSERT_TRUE(test::waitUntil([&] { return !errors.empty(); }, loadTimeout));
  // A fake sink would take the sound without a complaint, so the source has to notice it and
  // report an error instead of seeming to play.
  EXPECT_EQ(errors, std::vector<int>{FileSource::errNonePlayable});
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(FileSourceGstTest, PlaysToTheSoundOutputAtItsVolumeAndStopsOnPause) {
  ASSERT_NE(g_getenv("HARNESS_DIR"), nullptr) << "run the tests under scripts/harness.sh";
  // Long enough that the tone does not end during the measurements below.
  test::writeSineWAV(folder / "tone.wav", 30, 440);
  source = make(std::nullopt);
  load();
  ASSERT_EQ(ready, 1);
  test::SinkRecording recording;
  // The recorder has its own rate. Its samples must be counted and measured with this one, not
  // with the `rate` of the files.
  const double sampleRate = test::SinkRecording::rate;
  // The last `seconds` recorded.
  auto recent = [&](double seconds) {
    auto s = recording.samples();
    // Limited to what has been recorded so far; otherwise the subtraction below would reach back
    // before the first sample.
    const auto keep = static_cast<std::ptrdiff_t>(std::min(s.size(), static_cast<std::size_t>(seconds * sampleRate)));
    return std::vector<float>(s.end() - keep, s.end());
  };
  // The recorder has to be running before the tone starts, or a dead recorder would look like a
  // silent player.
  ASSERT_TRUE(test::waitUntil([&] { return recording.length() > 0.1 * sampleRate; }, 10s)) << "parec records nothing";

  source->setVolume(100);
  source->play();
  ASSERT_TRUE(test::waitUntil(
      [&] {
        auto s = recent(0.2);
        // The full tone measures 0.5, so 0.3 is reached once a good part of the 0.2 s window holds
        // sound.
        return test::toneLevel(s, 0, s.size(), sampleRate, 440) > 0.3;
      },
      loadTimeout))
      << "the tone never sounded";
  source->setVolume(25);
  // Gives the sound already on its way at the old volume time to pass and to leave the 0.2 s
  // window.
  test::waitUntil([] { return false; }, 500ms);
  auto quieter = recent(0.2);
  // A tone of 0.5 at volume 25 gives 0.125.
  EXPECT_NEAR(test::toneLevel(quieter, 0, quieter.size(), sampleRate, 440), 0.125, 0.03);

  source->pause();
  test::waitUntil([] { return false; }, 500ms);
  auto paused = recent(0.2);
  EXPECT_LT(test::peak(paused, 0, paused.size()), 0.001);
}

TEST(GstOutputMonitorTest, TellsWhenTheDefaultOutputChanges) {
  ASSERT_NE(g_getenv("HARNESS_DIR"), nullptr) << "run the tests under scripts/harness.sh";
  int changes = 0;
  auto monitor = std::make_unique<GstOutputMonitor>([&] { ++changes; });
  test::waitUntil([] { return false; }, 500ms);
  EXPECT_EQ(changes, 0) << "the devices present at the start are no change";

  // pactl prints the number of the new module, which is needed to unload it at the end.
  auto module = test::runTool({"pactl", "load-module", "module-null-sink", "sink_name=tavi_other"});
  ASSERT_TRUE(module);
  test::waitUntil([] { return false; }, 500ms);
  EXPECT_EQ(changes, 0) << "a new output that is not the default changes nothing";
  ASSERT_TRUE(test::runTool({"pactl", "set-default-sink", "tavi_other"}));
  EXPECT_TRUE(test::waitUntil([&] { return changes > 0; }, 5s));
  // Waits on after the first report, so that a second one for the same switch would be counted.
  test::waitUntil([] { return false; }, 300ms);
  EXPECT_EQ(changes, 1) << "one change for the old and the new default";

  // The monitor goes first, because the clean-up below changes the default output again.
  monitor.reset();
  test::runTool({"pactl", "set-default-sink", "testsink"});
  // The number is cut off at the line break that pactl prints after it.
  test::runTool({"pactl", "unload-module", module->substr(0, module->find_first_of("\n"))});
}

}  // namespace
}  // namespace tavi
