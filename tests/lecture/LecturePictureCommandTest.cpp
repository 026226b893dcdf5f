/*
 * Runs the command that draws one day of a lecture log into a picture file, and checks its exit
 * status, its message and what ends up on disk. Each case goes through the fixture's run, which
 * fixes the time zone, the present moment and, unless told otherwise, the log, so results do not
 * depend on the machine's clock. SVG output is read back from a temporary folder, while PNG output
 * ends in a fake writer that records its calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Edition.h"
#include "lecture/LecturePictureCommand.h"
#include "tests/support/FakePngWriter.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"
#include "timer/Iso8601.h"

using namespace tavi;

namespace {

const Calendar seoul{"Asia/Seoul"};
const std::filesystem::path twoDays = std::filesystem::path(TAVI_TEST_DATA) / "lecture-two-days.jsonl";

struct LecturePictureCommandTest : testing::Test {
  test::TempDir dir;
  test::FakePngWriter png;

  LecturePictureCommand::Result run(std::vector<std::string> arguments,
                                    const std::filesystem::path& log = twoDays) {
    // The present is pinned to 09:00 on 7 March in Seoul, after both days drawn below.
    return LecturePictureCommand::run(arguments, log, seoul, *dateFromIso8601UTC("2026-03-07T00:00:00Z"), png);
  }
};

}  // namespace

TEST_F(LecturePictureCommandTest, WritesTheDayAsSvgOrPng) {
  const auto svg = dir / "day.svg";
  EXPECT_EQ(run({"2026-03-04", svg}), (LecturePictureCommand::Result{0, ""}));
  const std::string text = test::readFile(svg);
  EXPECT_EQ(text.rfind("<svg ", 0), 0u);
  EXPECT_NE(text.find("data-ending=\"early\""), std::string::npos);
  EXPECT_TRUE(png.calls.empty());

  // The upper-case ending checks that the picture format is chosen without regard to case.
  const auto picture = dir / "day.PNG";
  EXPECT_EQ(run({"2026-03-05", picture}).status, 0);
  ASSERT_EQ(png.calls.size(), 1u);
  EXPECT_EQ(png.calls[0].file, picture);
  EXPECT_EQ(png.calls[0].scale, LecturePictureCommand::pngScale);
  EXPECT_NE(png.calls[0].svg.find("data-ending=\"ended\""), std::string::npos);
}

TEST_F(LecturePictureCommandTest, BadInputEndsWithOneLineAndWritesNothing) {
  const auto out = dir / "out.svg";
  const auto missingFolder = dir / "no" / "such" / "folder.svg";
  const auto folder = dir / "folder.svg";
  // The folder's name has a valid ending, so this row must get past the argument checks and fail
  // on writing, with status 1 instead of 2.
  std::filesystem::create_directory(folder);
  const auto logCopy = dir / "lecture-log.jsonl";
  std::filesystem::copy_file(twoDays, logCopy);
  // Status 2 means the arguments cannot be used, such as 30 February; status 1 means they were
  // understood but the log, the day or the target let the command down.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string reasonHas;
    std::filesystem::path log = twoDays;
  } cases[] = {
      {{}, 2, "YYYY-MM-DD"},
      {{"2026-03-04"}, 2, "YYYY-MM-DD"},
      {{"2026-03-04", out, "extra"}, 2, "YYYY-MM-DD"},
      {{"2026-02-30", out}, 2, "2026-02-30"},
      {{"4 March", out}, 2, "4 March"},
      {{"2026-03-04", dir / "out.jpg"}, 2, ".svg"},
      {{"2026-03-04", dir / "out"}, 2, ".svg"},
      {{"2026-03-06", out}, 1, "2026-03-06"},
      {{"2026-03-04", out}, 1, "2026-03-04", dir / "missing.jsonl"},
      {{"2026-03-04", missingFolder}, 1, missingFolder.string()},
      {{"2026-03-04", folder}, 1, folder.string()},
      // The log is never drawn over.
      {{"2026-03-04", logCopy}, 2, logCopy.string(), logCopy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto result = run(c.arguments, c.log);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.message.find(c.reasonHas), std::string::npos) << result.message;
    EXPECT_EQ(result.message.find('\n'), std::string::npos);
  }
  // Several rows name this file, so one stray write in any of them would show here.
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(test::readFile(logCopy), test::readFile(twoDays));
  EXPECT_TRUE(png.calls.empty());

  // Set after the table, whose rows must not reach the writer at all.
  png.fails = true;
  const auto result = run({"2026-03-04", dir / "out.png"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.message.find("out.png"), std::string::npos);
}
