#include "base/FileWrite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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
