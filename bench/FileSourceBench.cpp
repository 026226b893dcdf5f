// The folder player with GStreamer: how long a folder of 1000 small audio files takes to load
// (goal: 2 s), how long the main loop is held meanwhile, and the processor time the process takes
// while a song plays. Run under scripts/harness.sh: playing needs its sound server.
// BENCH_SECONDS sets the length of the playing measurement (default 20).

#include <glib.h>
#include <gst/gst.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/JsonSettingsStore.h"
#include "base/MainLoopScheduler.h"
#include "music/GstFileSource.h"
#include "tests/support/SineWAV.h"

using namespace tavi;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int files = 1000;
// An odd count keeps the reported median a real run: after sorting, index `runs / 2` is 3 / 2 = 1,
// the second of three.
constexpr int runs = 3;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The pointers borrow the strings in `argv`, which outlive the call because g_spawn_sync waits for
// the child. The array has to end in a null pointer.
bool run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  gint status = 1;
  // The exit status is looked at only once the program was started. A missing program and one that
  // exits with an error both give false, which makeFolder turns into "no folder".
  return g_spawn_sync(nullptr, args.data(), nullptr,
                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                               G_SPAWN_STDERR_TO_DEV_NULL),
                      nullptr, nullptr, nullptr, nullptr, &status, nullptr) &&
         g_spawn_check_wait_status(status, nullptr);
}

// A folder of `files` copies of one half-second song encoded by `encode` from a WAV file;
// none when the encoder is missing.
std::optional<fs::path> makeFolder(const fs::path& root, const std::string& extension,
                                   const std::vector<std::string>& encode) {
  const fs::path folder = root / extension;
  fs::create_directories(folder);
  const fs::path wav = root / "song.wav";
  test::writeSineWAV(wav, 0.5, 440);
  const fs::path song = folder / ("0000." + extension);
  if (encode.empty()) {
    // copy_file throws when the target exists. That does not come up here, because the root is new
    // for each process and every format gets its own folder.
    fs::copy_file(wav, song);
  } else {
    std::vector<std::string> argv = encode;
    // Only an argument that is exactly IN or OUT is replaced. The output path ends in the format's
    // extension, from which sox and ffmpeg choose what to write.
    for (auto& a : argv) a = a == "IN" ? wav.string() : a == "OUT" ? song.string() : a;
    if (!run(argv)) return std::nullopt;
  }
  char name[16];
  // Starts at 1 because 0000 is the song just made, so the folder ends up with 0000 to 0999, which
  // is `files` files. Encoding once and copying keeps the setup short.
  for (int i = 1; i < files; ++i) {
    std::snprintf(name, sizeof name, "%04d.", i);
    fs::copy_file(song, folder / (name + extension));
  }
  return folder;
}

struct Load {
  double ms;
  double longestStallMs;
  int tracks;
};

// One load, timed from the call to onReady, with the longest wait of a 5 ms main-loop ticker.
Load timeLoad(const fs::path& folder) {
  JsonSettingsStore settings;
  settings.set(FileSource::folderKey, folder.string());
  auto source = makeFileSource(settings, std::make_shared<MainLoopScheduler>(), AudioFormat{});
  std::optional<int> ready;
  source->onReady = [&](int count) { ready = count; };
  // An error must end the wait too, or the loop below would run for ever; the load then counts as
  // 0 tracks.
  source->onError = [&](int) { ready = 0; };
  // Taken before load() is called, so the time load() itself holds the caller is part of the first
  // gap.
  Clock::time_point lastTick = Clock::now();
  double stall = 0;
  // The callback does nothing; it is there to wake the blocking iteration about every 5 ms. A gap
  // of 40 ms between two iterations therefore means that something held the loop, not that it was
  // idle.
  guint ticker = g_timeout_add(5, [](gpointer) { return gboolean{G_SOURCE_CONTINUE}; }, nullptr);
  const auto start = Clock::now();
  source->load("", std::nullopt, 0, 0);
  while (!ready) {
    g_main_context_iteration(nullptr, TRUE);
    const auto now = Clock::now();
    stall = std::max(stall, milliseconds(now - lastTick));
    lastTick = now;
  }
  const double ms = milliseconds(Clock::now() - start);
  // The ticker belongs to the default main context and would otherwise keep waking the loop in the
  // later measurements, the processor time included.
  g_source_remove(ticker);
  return {ms, stall, *ready};
}

void benchLoad(const std::string& kind, const std::optional<fs::path>& folder) {
  if (!folder) {
    std::printf("load of %d %s files: skipped, no encoder\n", files, kind.c_str());
    return;
  }
  std::vector<Load> loads;
  for (int i = 0; i < runs; ++i) loads.push_back(timeLoad(*folder));
  // Sorted by time, so the front is the fastest run, the back the slowest and the middle the
  // median. The stall is the worst of all the runs, not that of the median one.
  std::sort(loads.begin(), loads.end(), [](const Load& a, const Load& b) { return a.ms < b.ms; });
  double stall = 0;
  for (const auto& l : loads) stall = std::max(stall, l.longestStallMs);
  std::printf("load of %d %s files (%d playable): median %.0f ms, min %.0f, max %.0f; longest main-loop stall %.1f ms\n",
              files, kind.c_str(), loads[0].tracks, loads[runs / 2].ms, loads.front().ms, loads.back().ms, stall);
}

// Runs the main loop for `seconds`, waking only for its own events.
void spinFor(double seconds) {
  // The timeout holds a pointer to this local. The loop cannot end before the timeout has fired
  // and removed itself, so the pointer is not used after the function returns.
  bool over = false;
  g_timeout_add(
      static_cast<guint>(seconds * 1000),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return gboolean{G_SOURCE_REMOVE};
      },
      &over);
  while (!over) g_main_context_iteration(nullptr, TRUE);
}

// User and system time of the whole process, with the threads GStreamer plays on. Child processes
// such as the encoders are not counted.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void benchPlaying(const fs::path& root, double seconds) {
  const fs::path folder = root / "playing";
  fs::create_directories(folder);
  // The 30 extra seconds keep the song from ending while it is measured: for 20 s the file lasts
  // 50 s, and the warm-up and measurement take about 21 s.
  test::writeSineWAV(folder / "song.wav", seconds + 30, 440);
  JsonSettingsStore settings;
  settings.set(FileSource::folderKey, folder.string());
  auto source = makeFileSource(settings, std::make_shared<MainLoopScheduler>());
  bool ready = false;
  std::optional<int> error;
  source->onReady = [&](int) { ready = true; };
  source->onError = [&](int code) { error = code; };
  source->load("", std::nullopt, 0, 0);
  while (!ready && !error) g_main_context_iteration(nullptr, TRUE);
  source->play();
  spinFor(1);  // past the start of the stream
  const double cpuStart = cpuSeconds();
  const auto start = Clock::now();
  spinFor(seconds);
  // The real elapsed time is the divisor, since the timeout may fire late: 0.5 s of processor time
  // over 20 s gives 2.50 %.
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = cpuSeconds() - cpuStart;
  source->pause();
  // Looked at after the measurement, so an error that came while the song played also replaces the
  // figure.
  if (error)
    std::printf("playing: failed with %d\n", *error);
  else
    std::printf("CPU while a folder song plays over %.0f s: %.2f %% of one core\n", wall, 100 * cpu / wall);
}

}  // namespace

int main() {
  gst_init(nullptr, nullptr);
  const char* secondsText = std::getenv("BENCH_SECONDS");
  const double seconds = secondsText ? std::atof(secondsText) : 20;
  std::string pattern = (fs::temp_directory_path() / "tavi-music-bench-XXXXXX").string();
  // g_mkdtemp writes the real name over the X's in place, so `pattern` is the folder's path only
  // after this call.
  if (!g_mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;

  benchLoad("wav", makeFolder(root, "wav", {}));
  benchLoad("mp3", makeFolder(root, "mp3", {"lame", "--quiet", "IN", "OUT"}));
  benchLoad("flac", makeFolder(root, "flac", {"sox", "IN", "OUT"}));
  benchLoad("m4a", makeFolder(root, "m4a", {"ffmpeg", "-loglevel", "error", "-i", "IN", "OUT"}));
  benchPlaying(root, seconds);

  fs::remove_all(root);
  return 0;
}
