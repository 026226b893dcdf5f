/*
 * Feeds snapshots and cues to LogSink and reads back the JSON Lines file it writes: a cue adds one
 * compact object, a snapshot alone adds nothing. The fixture builds its sink on a folder that does
 * not exist yet, while the standalone tests build their own, to try unusable places or to set the
 * umask first. Unlike Diag's file, this one must grow without cutting or rotation.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "outputs/Diag.h"
#include "outputs/LogSink.h"
#include "tests/support/Fifo.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TempDir.h"
#include "timer/ClockText.h"

using namespace tavi;
using nlohmann::json;

namespace {

constexpr Date at = 1772587800;  // 2026-03-04T01:30:00Z
constexpr Date end = at + 600;

// A file that is missing gives an empty list, because reading from the unopened stream fails at
// once.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Snapshot running(std::optional<std::string> label = std::nullopt) {
  return Snapshot{.phase = Phase::run, .end = end, .remain = 10, .label = std::move(label)};
}

Cue startCue() { return Cue{CueKind::start, at, std::nullopt}; }

struct LogSinkTest : testing::Test {
  test::TempDir dir;
  // Declared after dir, whose path it uses, and so destroyed before the folder is removed. Both
  // levels are missing, so the sink has to create parents as well.
  LogSink sink{dir / "support" / "folder"};

  std::vector<std::string> lines() const { return linesOf(sink.url()); }
};

}  // namespace

TEST_F(LogSinkTest, FirstCueCreatesFolderAndFileWithOneLine) {
  // Checked before any cue: the constructor makes the folder, and the first cue makes the file.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "support" / "folder"));
  EXPECT_EQ(sink.url(), dir / "support" / "folder" / "lecture-log.jsonl");
  sink.receive(running("토론"), startCue());
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(LogSinkTest, EachCueIsOneCompactObject) {
  struct Case {
    Snapshot snap;
    Cue cue;
    json expected;
  };
  // The end is written as clock text in the current calendar, so it has to be computed; the UTC
  // times below can be literals.
  const std::string endText = formatClock(end, Calendar::current());
  // Whole objects are compared, so an absent label, end or delta must leave out its key rather
  // than hold null. The times follow from at: 61 seconds later is 01:31:01, and end, 600 seconds
  // later, is 01:40:00.
  const Case cases[] = {
      {running("토론"), startCue(),
       {{"at", "2026-03-04T01:30:00Z"}, {"cue", "start"}, {"phase", "run"}, {"end", endText},
        {"label", "토론"}}},
      {running(), startCue(),
       {{"at", "2026-03-04T01:30:00Z"}, {"cue", "start"}, {"phase", "run"}, {"end", endText}}},
      {running(), Cue{CueKind::changed, at + 61, -1},
       {{"at", "2026-03-04T01:31:01Z"}, {"cue", "changed"}, {"phase", "run"}, {"end", endText},
        {"delta", -1}}},
      {Snapshot{.phase = Phase::end, .end = end}, Cue{CueKind::end, end, std::nullopt},
       {{"at", "2026-03-04T01:40:00Z"}, {"cue", "end"}, {"phase", "end"}, {"end", endText}}},
      {Snapshot{}, Cue{CueKind::special, at, std::nullopt},
       {{"at", "2026-03-04T01:30:00Z"}, {"cue", "special"}, {"phase", "hidden"}}},
  };
  for (const auto& c : cases) sink.receive(c.snap, c.cue);

  auto written = lines();
  ASSERT_EQ(written.size(), std::size(cases));
  for (std::size_t i = 0; i < written.size(); ++i) {
    // No label above contains white space, so any found would come from the formatting.
    EXPECT_EQ(written[i].find_first_of(" \t\r"), std::string::npos) << written[i];
    json parsed = json::parse(written[i]);
    EXPECT_EQ(parsed, cases[i].expected) << written[i];
    if (parsed.contains("delta")) {
      // The library treats -1 and -1.0 as equal, so the comparison above would let a
      // floating-point delta pass.
      EXPECT_TRUE(parsed["delta"].is_number_integer()) << written[i];
    }
  }
}

TEST_F(LogSinkTest, SnapshotWithoutCueWritesNothing) {
  sink.receive(running("a"), std::nullopt);
  sink.receive(Snapshot{}, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(sink.url()));
}

TEST_F(LogSinkTest, AwkwardLabelsStayOnOneLine) {
  const std::string labels[] = {"say \"hi\"\nand\r\nbye\\", "bad \xff\xfe utf-8"};
  // By default nlohmann's dump throws on invalid UTF-8, which the second label contains.
  for (const auto& label : labels) EXPECT_NO_THROW(sink.receive(running(label), startCue()));

  auto written = lines();
  // A line feed left raw in the first label would raise this count.
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(json::parse(written[0])["label"], labels[0]);
  // Broken bytes become U+FFFD; the line itself is kept.
  EXPECT_EQ(json::parse(written[1])["label"], "bad \uFFFD\uFFFD utf-8");
}

TEST_F(LogSinkTest, LinesAreAppendedAndADeletedFileStartsAfresh) {
  sink.receive(running("first"), startCue());
  sink.receive(running("second"), Cue{CueKind::warn10, at, std::nullopt});
  auto written = lines();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(json::parse(written[0])["label"], "first");
  EXPECT_EQ(json::parse(written[1])["cue"], "warn10");

  std::filesystem::remove(sink.url());
  sink.receive(running("third"), Cue{CueKind::warn5, at, std::nullopt});
  written = lines();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(json::parse(written[0])["cue"], "warn5");
}

TEST(LogSink, UnwritablePlacesAreSilent) {
  test::TempDir dir;
  // A directory where the log file should be, and a folder that would have to live
  // below a regular file.
  std::filesystem::create_directories(dir / "taken" / "lecture-log.jsonl");
  std::ofstream(dir / "plain") << "x";
  for (const auto& folder : {dir / "taken", dir / "plain" / "folder"}) {
    // An optional lets the constructor run inside the macro while the sink lives on for the next
    // statement.
    std::optional<LogSink> sink;
    EXPECT_NO_THROW(sink.emplace(folder));
    EXPECT_NO_THROW(sink->receive(running(), startCue()));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir / "taken" / "lecture-log.jsonl"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "plain"));
}

TEST(LogSink, FoldersAreTheUsersAloneAndTheFileFollowsTheUmask) {
  test::TempDir dir;
  // Set before the sink is built, since modes are decided at creation. Folders made with default
  // modes would come out as 0775 here, so 0700 shows that the sink asks for it.
  const test::ScopedUmask umask(002);
  LogSink sink(dir / "data" / "folder");
  sink.receive(running(), startCue());
  EXPECT_EQ(test::modeOf((dir / "data").c_str()), 0700);
  EXPECT_EQ(test::modeOf((dir / "data" / "folder").c_str()), 0700);
  // 0666 less the umask's 002.
  EXPECT_EQ(test::modeOf(sink.url().c_str()), 0664);
}

// The teacher's record keeps every byte, however long a line or the file grows.
TEST_F(LogSinkTest, NeverCutNorRotated) {
  const std::string label(100 * 1024, 'L');
  // Division rounds down, and the 2 extra lines carry the labels alone past the limit: were it 1
  // MiB, 10 + 2 lines would hold 1200 KiB.
  const std::size_t count = Diag::fileLimit / label.size() + 2;
  for (std::size_t i = 0; i < count; ++i) sink.receive(running(label), startCue());

  const auto written = lines();
  ASSERT_EQ(written.size(), count);
  for (const auto& line : written) ASSERT_EQ(json::parse(line)["label"], label);
  EXPECT_GT(std::filesystem::file_size(sink.url()), Diag::fileLimit);
  EXPECT_FALSE(std::filesystem::exists(sink.url().string() + ".1"));
}

TEST_F(LogSinkTest, FifoIsRefusedWithoutWaiting) {
  // The fixture's sink has already made the folder, so the FIFO can take the log file's place
  // before the first cue.
  test::Fifo fifo(sink.url());
  EXPECT_TRUE(fifo.returnsWithin([&] { sink.receive(running(), startCue()); }));
  fifo.openBothEnds();
  // Now that a reader exists, a plain open would succeed and the line would turn up in the pipe.
  sink.receive(running(), startCue());
  EXPECT_EQ(fifo.written(), "");
}
