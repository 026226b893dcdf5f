#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>

#include "base/Edition.h"
#include "outputs/Diag.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"
#include "timer/Clock.h"

using namespace tavi;

namespace {

// The time stamp of a line written by Diag, as seconds since 1970.
Date stampOf(const std::string& line) {
  std::tm tm{};
  ::strptime(line.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
  return static_cast<Date>(::timegm(&tm));
}

const std::regex stampedLine(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ .*\n)");

}  // namespace

TEST(Diag, FirstLineCreatesTheFileWithTheRealTime) {
  test::TempDir dir;
  auto file = dir / "debug.log";
  Date before = std::floor(wallClockNow());
  Diag::logTo(file, "웹 프로세스 종료 → 다시 불러옴");
  Date after = wallClockNow();

  std::string text = test::readFile(file);
  EXPECT_TRUE(std::regex_match(text, stampedLine)) << text;
  EXPECT_EQ(text.substr(20), " 웹 프로세스 종료 → 다시 불러옴\n");
  EXPECT_GE(stampOf(text), before);
  EXPECT_LE(stampOf(text), after);
}

TEST(Diag, AppendsLinesVerbatim) {
  test::TempDir dir;
  auto file = dir / "debug.log";
  Diag::logTo(file, "first");
  std::string first = test::readFile(file);
  Diag::logTo(file, "");
  Diag::logTo(file, "two\nlines");

  std::string text = test::readFile(file);
  ASSERT_EQ(text.substr(0, first.size()), first);
  std::string rest = text.substr(first.size());
  // Empty message: the stamp, one space, the line feed. A line feed inside stays as it is.
  EXPECT_TRUE(std::regex_match(rest, std::regex(R"(\S{20} \n\S{20} two\nlines\n)"))) << rest;
}

TEST(Diag, DeletedFileIsCreatedAgainWithOnlyTheNextLine) {
  test::TempDir dir;
  auto file = dir / "debug.log";
  Diag::logTo(file, "before");
  std::filesystem::remove(file);
  Diag::logTo(file, "after");
  std::string text = test::readFile(file);
  EXPECT_EQ(text.substr(20), " after\n");
}

TEST(Diag, UnwritablePlacesAreSilent) {
  test::TempDir dir;
  // The log path taken by a directory, and a path below a regular file.
  std::filesystem::create_directory(dir / "debug.log");
  std::ofstream(dir / "plain") << "x";
  EXPECT_NO_THROW(Diag::logTo(dir / "debug.log", "lost"));
  EXPECT_NO_THROW(Diag::logTo(dir / "plain" / "debug.log", "lost"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "debug.log"));
  EXPECT_EQ(test::readFile(dir / "plain"), "x");
}

TEST(Diag, URLIsInTheSupportFolderAndFixedForTheProcess) {
  const auto url = Diag::url();
  EXPECT_EQ(url.filename(), "debug.log");
  EXPECT_EQ(url.parent_path().filename(), Edition::current().supportFolder());

  // Each test has its own XDG_DATA_HOME (set afresh before every test).
  test::TempDir elsewhere;
  ::setenv("XDG_DATA_HOME", elsewhere.path().c_str(), 1);
  EXPECT_EQ(Diag::url(), url);
}
