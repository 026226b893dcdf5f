#include "base/FileWrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Fifo.h"
#include "tests/support/ReadFile.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TempDir.h"

using namespace tavi;
using tavi::test::modeOf;
using tavi::test::readFile;

namespace {

TEST(FileWrite, AppendCreatesThenAppends) {
  tavi::test::TempDir dir;
  const auto file = dir / "log";
  appendOrCreate(file, "one\n");
  appendOrCreate(file, "two\n");
  EXPECT_EQ(readFile(file), "one\ntwo\n");
  std::filesystem::remove(file);
  appendOrCreate(file, "three\n");
  EXPECT_EQ(readFile(file), "three\n");
}

// Two programs log their first lines at once (a second launch forwarding its link while the first
// starts): neither line may replace the other.
TEST(FileWrite, WritersCreatingTheFileAtOnceKeepEveryLine) {
  tavi::test::TempDir dir;
  constexpr int writers = 4;
  for (int round = 0; round < 20; ++round) {
    const auto file = dir / ("log" + std::to_string(round));
    std::latch start(writers);
    std::vector<std::jthread> threads;
    for (int w = 0; w < writers; ++w)
      threads.emplace_back([&, w] {
        start.arrive_and_wait();
        appendOrCreate(file, "line " + std::to_string(w) + "\n");
      });
    threads.clear();
    const std::string text = readFile(file);
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), writers) << "round " << round << ": " << text;
  }
}

TEST(FileWrite, FailuresLeaveOldContentAlone) {
  tavi::test::TempDir dir;
  const auto file = dir / "log";
  EXPECT_TRUE(writeFileAtomically(file, "kept"));
  EXPECT_FALSE(writeFileAtomically(dir / "missing" / "x", "y"));
  // A path that exists but cannot be opened for writing: nothing replaces it.
  std::filesystem::create_directory(dir / "folder");
  appendOrCreate(dir / "folder", "x");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  appendOrCreate(dir / "missing" / "x", "y");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_EQ(readFile(file), "kept");
}

// Who else may read a new file is the user's umask's business, also for a stricter one.
TEST(FileWrite, NewFilesFollowTheUmask) {
  tavi::test::TempDir dir;
  const std::pair<const char*, void (*)(const std::filesystem::path&)> writers[] = {
      {"append", [](const std::filesystem::path& f) { appendOrCreate(f, "x\n"); }},
      {"rotating", [](const std::filesystem::path& f) { appendRotating(f, "x\n", 100); }},
      {"atomic", [](const std::filesystem::path& f) { ASSERT_TRUE(writeFileAtomically(f, "x\n")); }},
  };
  for (const mode_t mask : {077, 027, 002}) {
    const tavi::test::ScopedUmask umask(mask);
    for (const auto& [name, write] : writers) {
      const auto file = dir / (name + std::to_string(mask));
      write(file);
      EXPECT_EQ(modeOf(file.c_str()), 0666 & ~mask) << name << " under umask 0" << std::oct << mask;
      EXPECT_EQ(readFile(file), "x\n");
    }
  }
}

// A FIFO at the path: nothing may wait for a reader, and nothing goes into it once one is there.
TEST(FileWrite, AppendsRefuseAFifoWithoutWaiting) {
  tavi::test::TempDir dir;
  const auto file = dir / "log";
  tavi::test::Fifo fifo(file);
  EXPECT_TRUE(fifo.returnsWithin([&] { appendOrCreate(file, "lost\n"); }));
  EXPECT_TRUE(fifo.returnsWithin([&] { appendRotating(file, "lost\n", 100); }));
  EXPECT_TRUE(fifo.returnsWithin([&] { EXPECT_FALSE(makePrivateFile(file)); }));
  fifo.openBothEnds();
  appendOrCreate(file, "lost\n");
  appendRotating(file, "lost\n", 100);
  EXPECT_EQ(fifo.written(), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "log.1"));
}

TEST(FileWrite, RotatingKeepsOneOldFileAndBothWithinTheLimit) {
  tavi::test::TempDir dir;
  const auto file = dir / "log";
  std::string all;
  for (int i = 0; i < 100; ++i) {
    const std::string line = "line " + std::to_string(i) + "\n";
    appendRotating(file, line, 40);
    all += line;
    ASSERT_LE(std::filesystem::file_size(file), 40u);
  }
  const std::string old = readFile(dir / "log.1");
  const std::string current = readFile(file);
  EXPECT_LE(old.size(), 40u);
  EXPECT_GT(old.size(), 40u - 8) << "moved aside only once the next line no longer fits";
  EXPECT_TRUE(all.ends_with(old + current)) << old << current;
  EXPECT_TRUE(current.ends_with("line 99\n"));
  EXPECT_FALSE(std::filesystem::exists(dir / "log.2"));

  // Bytes larger than the limit still go into a file of their own, whole.
  const std::string big(100, 'b');
  appendRotating(file, big, 40);
  EXPECT_EQ(readFile(file), big);
  EXPECT_EQ(readFile(dir / "log.1"), current);
}

TEST(FileWrite, PrivateFileIsMadeEmptyOrTakenAwayFromOthers) {
  tavi::test::TempDir dir;
  const tavi::test::ScopedUmask umask(0);
  const auto fresh = dir / "fresh";
  EXPECT_TRUE(makePrivateFile(fresh));
  EXPECT_EQ(modeOf(fresh.c_str()), 0600);
  EXPECT_EQ(readFile(fresh), "");

  // A file made readable by others earlier keeps what it holds.
  const auto shared = dir / "shared";
  std::ofstream(shared) << "kept";
  std::filesystem::permissions(shared, std::filesystem::perms(0664));
  EXPECT_TRUE(makePrivateFile(shared));
  EXPECT_EQ(modeOf(shared.c_str()), 0600);
  EXPECT_EQ(readFile(shared), "kept");

  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(makePrivateFile(dir / "folder"));
  EXPECT_FALSE(makePrivateFile(dir / "missing" / "x"));
}

}  // namespace
