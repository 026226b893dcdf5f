#include "base/FileWrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

using namespace tavi;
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

}  // namespace
