/*
 * Checks Diag against real files: a test logs to a path in its own temporary folder and reads the
 * whole file back. Between them the tests pin the line format (a 20-byte UTC stamp, a space, the
 * escaped message, a line feed), the length limit, rotation to a single old file, and silence
 * where the path can't be written. The regex and the stamp and bounds helpers are shared by those
 * tests. The two tests of rendered values and of the default path write no log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Edition.h"
#include "outputs/Diag.h"
#include "tests/support/Fifo.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"
#include "timer/Clock.h"

using namespace tavi;

namespace {

// The time stamp of a line written by Diag, as seconds since 1970.
Date stampOf(const std::string& line) {
  // Zeroed, since strptime sets only the fields its format names. It stops after the Z, so a whole
  // line can be passed.
  std::tm tm{};
  ::strptime(line.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
  // timegm reads the fields as UTC, as the Z demands; mktime would shift them by the local zone.
  return static_cast<Date>(::timegm(&tm));
}

// A dot does not match a line feed, so a full match means exactly one line.
const std::regex stampedLine(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ .*\n)");

// Every line of `text` is whole, stamped and no longer than a line may be (std::regex would
// recurse through a long line).
bool boundedLines(const std::string& text) {
  static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ )");
  // Refuses empty text too, and guarantees that the search for a line feed below succeeds.
  if (!text.ends_with('\n')) return false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t feed = text.find('\n', at);
    // The + 1 counts the line feed. 21 is the stamp and its space; on a shorter line the piece
    // runs into the line feed and fails to match.
    if (feed - at + 1 > Diag::lineLimit || !std::regex_match(text.substr(at, 21), stamp)) return false;
    at = feed + 1;
  }
  return true;
}

}  // namespace

TEST(Diag, FirstLineCreatesTheFileWithTheRealTime) {
  test::TempDir dir;
  auto file = dir / "debug.log";
  // Stamps hold whole seconds: a line logged at 12.7 says 12, which would fall before an unrounded
  // start.
  Date before = std::floor(wallClockNow());
  Diag::logTo(file, "웹 프로세스 종료 → 다시 불러옴");
  Date after = wallClockNow();

  std::string text = test::readFile(file);
  EXPECT_TRUE(std::regex_match(text, stampedLine)) << text;
  EXPECT_EQ(text.substr(20), " 웹 프로세스 종료 → 다시 불러옴\n");
  EXPECT_GE(stampOf(text), before);
  EXPECT_LE(stampOf(text), after);
}

TEST(Diag, AppendsLinesWithControlCharactersEscaped) {
  test::TempDir dir;
  auto file = dir / "debug.log";
  Diag::logTo(file, "first");
  std::string first = test::readFile(file);
  Diag::logTo(file, "");
  // A page's text must not start a line of its own that looks like the program's.
  Diag::logTo(file, "two\n2026-01-01T00:00:00Z forged");
  // The NUL is appended as a char because a literal would end there. The backslash already in the
  // message is expected back single, not doubled.
  Diag::logTo(file, std::string("cr\r\ntab\tesc\x1b[31mnul") + '\0' + "del\x7f 한글 \\n");

  std::string text = test::readFile(file);
  // Must stop on failure: with a shorter text the substr below would throw.
  ASSERT_EQ(text.substr(0, first.size()), first);
  std::string rest = text.substr(first.size());
  // Empty message: the stamp, one space, the line feed.
  EXPECT_TRUE(std::regex_match(rest, std::regex(R"(\S{20} \n\S{20} two\\n2026-01-01T00:00:00Z forged\n)"
                                                R"(\S{20} cr\\r\\ntab\\tesc\\u001b\[31mnul\\u0000del\\u007f 한글 \\n\n)")))
      << rest;
}

TEST(Diag, LongMessagesAreCutBetweenCharacters) {
  test::TempDir dir;
  const std::size_t room = Diag::lineLimit - 22;  // less the stamp, its space and the line feed
  struct Case {
    std::string message;
    std::string unit;  // what the message repeats: a cut falls between two
  };
  // In the file the units take 1, 3, 6 and 4 bytes. The control character grows to a six-byte
  // escape that must not be split either, and the leading b shifts the four-byte characters off
  // their alignment.
  const Case cases[] = {
      {std::string(100 * 1024, 'a'), "a"},
      {[] { std::string s; while (s.size() < 100 * 1024) s += "가"; return s; }(), "가"},
      {std::string(100 * 1024, '\x01'), "\\u0001"},
      {"b" + [] { std::string s; while (s.size() < 100 * 1024) s += "😀"; return s; }(), "😀"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    // The pointer difference is the case's index, giving cut0 to cut3, so no case appends to
    // another's file.
    const auto file = dir / ("cut" + std::to_string(&c - cases));
    Diag::logTo(file, c.message);
    const std::string line = test::readFile(file);
    ASSERT_TRUE(boundedLines(line));
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    // Keeping a six-byte unit whole can leave up to 5 bytes unused, which this bound allows.
    EXPECT_GT(line.size(), Diag::lineLimit - 8) << "cut only as far as it must";
    ASSERT_TRUE(line.ends_with("…\n"));
    // Drops the 21 bytes of stamp and space and the 4 of ellipsis and line feed, leaving only
    // message text.
    std::string kept = line.substr(21, line.size() - 21 - std::string_view("…\n").size());
    if (c.unit == "😀") kept.erase(0, 1);
    EXPECT_EQ(kept.size() % c.unit.size(), 0u);
    for (std::size_t at = 0; at < kept.size(); at += c.unit.size()) ASSERT_EQ(kept.substr(at, c.unit.size()), c.unit);
  }

  // A message that just fits is kept whole.
  const auto fits = dir / "fits";
  Diag::logTo(fits, std::string(room, 'f'));
  EXPECT_EQ(test::readFile(fits).size(), Diag::lineLimit);
  EXPECT_EQ(test::readFile(fits).substr(21), std::string(room, 'f') + "\n");
}

TEST(Diag, RotatesToOneOldFileAndStaysBounded) {
  test::TempDir dir;
  auto file = dir / "debug.log";
  const std::string message(100 * 1024, 'm');
  // Three file limits' worth of full-length lines, so the file must rotate more than once and a
  // second old file would show.
  const std::size_t lines = 3 * Diag::fileLimit / Diag::lineLimit;
  for (std::size_t i = 0; i < lines; ++i) Diag::logTo(file, std::to_string(i) + " " + message);

  for (const auto& kept : {file, dir / "debug.log.1"}) {
    const std::string text = test::readFile(kept);
    EXPECT_LE(text.size(), Diag::fileLimit) << kept;
    // Catches a rotation that comes far too early or loses lines.
    EXPECT_GT(text.size(), Diag::fileLimit / 2) << kept;
    EXPECT_TRUE(boundedLines(text));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "debug.log.2"));
  const std::string last = test::readFile(file);
  // The newest line must be in the live file. The spaces around the number keep 7 from matching
  // 17.
  EXPECT_NE(last.find(" " + std::to_string(lines - 1) + " mmm"), std::string::npos);
}

TEST(Diag, FifoIsRefusedWithoutWaiting) {
  test::TempDir dir;
  auto file = dir / "debug.log";
  test::Fifo fifo(file);
  EXPECT_TRUE(fifo.returnsWithin([&] { Diag::logTo(file, "lost"); }));
  // With a reader present an open has nothing to wait for, so an empty pipe now shows that the
  // FIFO itself is refused.
  fifo.openBothEnds();
  Diag::logTo(file, "lost");
  EXPECT_EQ(fifo.written(), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "debug.log.1"));
}

TEST(Diag, PageValuesShowAsJSON) {
  const std::pair<nlohmann::json, std::string> values[] = {
      {"a\n2026-01-01T00:00:00Z forged", R"("a\n2026-01-01T00:00:00Z forged")"},
      {"\xff broken", "\"\uFFFD broken\""},
      {nlohmann::json{{"min", 45}}, R"({"min":45})"},
      {3, "3"},
      {nullptr, "null"},
  };
  for (const auto& [value, shown] : values) EXPECT_EQ(Diag::json(value), shown);

  // Plain names stay bare; a space, a line feed or a quote brings JSON quoting, and so does an
  // empty name, which would otherwise be invisible.
  const std::pair<std::string, std::string> names[] = {
      {"ready", "ready"},
      {"show-Cap_2", "show-Cap_2"},
      {"state 1", R"("state 1")"},
      {"a\nb", R"("a\nb")"},
      {"\"", R"("\"")"},
      {"", R"("")"},
  };
  for (const auto& [name, shown] : names) EXPECT_EQ(Diag::name(name), shown);
}

TEST(Diag, DeletedFileIsCreatedAgainWithOnlyTheNextLine) {
  test::TempDir dir;
  auto file = dir / "debug.log";
  Diag::logTo(file, "before");
  // Had Diag gone on writing to the removed file, nothing would be found at the path.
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
  // Only the last two parts are compared, as the path may have been fixed under an earlier test's
  // data folder.
  EXPECT_EQ(url.parent_path().filename(), Edition::current().supportFolder());

  // Each test has its own XDG_DATA_HOME (set afresh before every test).
  test::TempDir elsewhere;
  ::setenv("XDG_DATA_HOME", elsewhere.path().c_str(), 1);
  EXPECT_EQ(Diag::url(), url);
}
