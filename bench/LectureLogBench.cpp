// How long a day of a 20 MB lecture log (several years of lectures) takes to show: the first
// time (the index is built by one pass over the file, then the day is read, built and drawn), and
// each time after (the appended lines are read, then the day).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "lecture/LectureDay.h"
#include "lecture/LectureLogIndex.h"
#include "lecture/LecturePicture.h"
#include "timer/Iso8601.h"

using namespace tavi;

namespace {

const Calendar seoul{"Asia/Seoul"};
constexpr std::uintmax_t targetSize = 20u << 20;

// A log of school days from 2020 on, six practices a day, each with its warnings and a change.
struct BenchLog {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tavi-lecture-bench-" + std::to_string(getpid()));
  std::filesystem::path file = dir / "lecture-log.jsonl";
  CalendarDay middle;
  int days = 0;

  BenchLog() {
    std::filesystem::create_directories(dir);
    std::ofstream out(file, std::ios::binary);
    const Date first = *dateFromIso8601UTC("2020-03-02T00:00:00Z");
    auto line = [&out](Date at, const char* cue, const char* phase, const std::string& extra) {
      out << R"({"at":")" << iso8601UTC(at) << R"(","cue":")" << cue << R"(","phase":")" << phase << '"' << extra
          << R"(,"label":"모둠 토론 3"})" << '\n';
    };
    for (int day = 0; out.tellp() < std::streamoff(targetSize); ++day) {
      if (day % 7 >= 5) continue;
      ++days;
      for (int practice = 0; practice < 6; ++practice) {
        const Date start = first + day * 86400.0 + practice * 3600.0 + 17;
        const std::string end = ",\"end\":\"" + std::to_string(9 + practice) + ":20\"";
        const std::string later = ",\"end\":\"" + std::to_string(9 + practice) + ":22\"";
        line(start, "start", "run", end);
        line(start + 583, "warn10", "run", end);
        line(start + 700, "changed", "run", later + ",\"delta\":2");
        line(start + 1003, "warn5", "run", later);
        line(start + 1303, "end", "end", later);
      }
    }
    middle = CalendarDay::fromSerial(CalendarDay{2020, 3, 2}.serial() + days * 7 / 10);
  }
  ~BenchLog() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

BenchLog& benchLog() {
  static BenchLog log;
  return log;
}

std::size_t showDay(LectureLogIndex& index, CalendarDay day) {
  const auto lines = index.linesOf(day);
  const LectureDay built = LectureDay::build(day, lines.day, lines.following, index.clock(), 2e9);
  return LecturePicture::svg(built, seoul, LecturePicture::pageWidth).size() + built.practices.size();
}

void firstView(benchmark::State& state) {
  BenchLog& log = benchLog();
  std::size_t practices = 0;
  for (auto _ : state) {
    LectureLogIndex index(log.file, seoul);
    index.refresh();
    benchmark::DoNotOptimize(showDay(index, log.middle));
    practices = index.days().size();
  }
  state.counters["MB"] = double(std::filesystem::file_size(log.file)) / (1 << 20);
  state.counters["days"] = double(practices);
}

void nextView(benchmark::State& state) {
  BenchLog& log = benchLog();
  LectureLogIndex index(log.file, seoul);
  index.refresh();
  CalendarDay day = log.middle;
  for (auto _ : state) {
    // One more line came, and the teacher steps a day back.
    state.PauseTiming();
    {
      std::ofstream out(log.file, std::ios::app | std::ios::binary);
      out << R"({"at":"2031-01-01T00:00:00Z","cue":"warn10","phase":"run"})" << '\n';
    }
    state.ResumeTiming();
    index.refresh();
    day = index.before(day).value_or(log.middle);
    benchmark::DoNotOptimize(showDay(index, day));
  }
}

BENCHMARK(firstView)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(nextView)->Unit(benchmark::kMillisecond);

}  // namespace
