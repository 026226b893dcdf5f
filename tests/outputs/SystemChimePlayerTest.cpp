#include "outputs/SystemChimePlayer.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/MainLoop.h"
#include "tests/support/SinkRecording.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToneLevel.h"

namespace tavi {
namespace {

using namespace std::chrono_literals;

constexpr double rate = 48000;
constexpr double lowTone = 1318.5;
constexpr double highTone = 1975.5;
// The null sink plays exact zeros when idle; anything louder than this is sound (about -66 dBFS).
constexpr float silence = 16 / 32768.0f;

std::size_t at(double seconds) { return static_cast<std::size_t>(seconds * rate); }

// Index of the first sample from `from` on that is not silence.
std::optional<std::size_t> firstSound(const std::vector<float>& s, std::size_t from = 0) {
  auto it = std::find_if(s.begin() + std::min(from, s.size()), s.end(), [](float v) { return std::abs(v) > silence; });
  if (it == s.end()) return std::nullopt;
  return it - s.begin();
}

std::size_t lastSound(const std::vector<float>& s) {
  auto it = std::find_if(s.rbegin(), s.rend(), [](float v) { return std::abs(v) > silence; });
  return s.rend() - it;
}

double level(const std::vector<float>& s, std::size_t from, std::size_t to, double frequency) {
  return test::toneLevel(s, from, to, rate, frequency);
}

class SystemChimePlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_getenv("HARNESS_DIR"), nullptr) << "run the tests under scripts/harness.sh";
    ASSERT_TRUE(spinUntil([&] { return recording_.length() >= at(0.1); }, 10s)) << "parec records nothing";
  }

  // Runs the main loop (which carries the players' bus messages) until done() holds; the ticker
  // re-checks a recording that grows without waking the loop.
  static bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    guint ticker = g_timeout_add(20, [](gpointer) { return gboolean{G_SOURCE_CONTINUE}; }, nullptr);
    bool held = test::runMainLoopUntil(done, timeout);
    g_source_remove(ticker);
    return held;
  }
  static void spin(std::chrono::milliseconds time) {
    spinUntil([] { return false; }, time);
  }

  // Waits until something sounded after sample `from` and has been silent for half a second.
  bool soundEndsAfter(std::size_t from) {
    return spinUntil(
        [&] {
          auto s = recording_.samples();
          return firstSound(s, from) && s.size() > lastSound(s) + at(0.5);
        },
        30s);  // the first sound of a process waits for GStreamer to scan its plugins
  }

  test::SinkRecording recording_;
  SystemChimePlayer player_;
};

// The chime's first 0.12 s hold only its low tone.
void expectLowToneAlone(const std::vector<float>& s, std::size_t onset) {
  double low = level(s, onset + at(0.02), onset + at(0.10), lowTone);
  EXPECT_GT(low, 0.05);
  EXPECT_LT(level(s, onset + at(0.02), onset + at(0.10), highTone), 0.02 * low);
}

TEST_F(SystemChimePlayerTest, TwoToneChimePlaysItsTwoPitchesOnce) {
  player_.play(ChimeKind::twoTone);
  ASSERT_TRUE(soundEndsAfter(0));
  auto s = recording_.samples();
  std::size_t onset = *firstSound(s), end = lastSound(s);

  double low = level(s, onset, end, lowTone), high = level(s, onset, end, highTone);
  EXPECT_GT(low, 0.005);
  EXPECT_GT(high, 0.005);
  EXPECT_LT(level(s, onset, end, 1000), std::min(low, high) / 30);
  expectLowToneAlone(s, onset);
  // Both tones fade below the threshold well within the chime's 1.15 s.
  EXPECT_GT(end - onset, at(0.7));
  EXPECT_LT(end - onset, at(1.15));
}

TEST_F(SystemChimePlayerTest, SecondPlayRestartsTheChimeInsteadOfLayering) {
  player_.play(ChimeKind::twoTone);
  spin(200ms);
  player_.play(ChimeKind::twoTone);
  ASSERT_TRUE(soundEndsAfter(0));
  auto s = recording_.samples();
  std::size_t first = *firstSound(s), end = lastSound(s);

  // The second start is where the low tone jumps up again; it only fades within one chime.
  const std::size_t frame = at(0.01);
  std::optional<std::size_t> second;
  for (std::size_t i = first + at(0.1); i + frame <= end && !second; i += frame)
    if (level(s, i, i + frame, lowTone) > std::max(0.05, 2 * level(s, i - 2 * frame, i - frame, lowTone)))
      second = i;
  ASSERT_TRUE(second) << "no second start";
  // Later than this, the first chime's high tone would have faded too far to tell.
  ASSERT_LT(*second - first, at(0.45));
  // Had the first chime kept sounding, its high tone would ring here.
  expectLowToneAlone(s, *second);
  // The second chime plays to its end.
  EXPECT_GT(end - *second, at(0.7));
  EXPECT_LT(end - *second, at(1.15));
}

TEST_F(SystemChimePlayerTest, ThemeSoundsAreAudible) {
  for (ChimeKind kind : {ChimeKind::glass, ChimeKind::tink}) {
    SCOPED_TRACE(std::string(rawValue(kind)));
    std::size_t from = recording_.length();
    player_.play(kind);
    ASSERT_TRUE(soundEndsAfter(from));
    auto s = recording_.samples();
    EXPECT_GT(test::peak(s, from, s.size()), 1000 / 32768.0);
  }
}

TEST_F(SystemChimePlayerTest, MissingOrUndecodableThemeSoundsPlayNothing) {
  test::TempDir data;
  auto stereo = data / "sounds" / "freedesktop" / "stereo";
  std::filesystem::create_directories(stereo);
  std::ofstream(stereo / "complete.oga") << "not a sound";
  const char* saved = g_getenv("XDG_DATA_DIRS");
  std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("XDG_DATA_DIRS", data.path().c_str(), 1);

  for (int round = 0; round < 2; ++round) {
    player_.play(ChimeKind::glass);
    player_.play(ChimeKind::tink);
    spin(1s);
  }
  if (previous)
    ::setenv("XDG_DATA_DIRS", previous->c_str(), 1);
  else
    ::unsetenv("XDG_DATA_DIRS");

  std::size_t before = recording_.length();
  EXPECT_EQ(firstSound(recording_.samples()), std::nullopt);
  // The player still plays what it can.
  player_.play(ChimeKind::twoTone);
  EXPECT_TRUE(soundEndsAfter(before));
}

}  // namespace
}  // namespace tavi
