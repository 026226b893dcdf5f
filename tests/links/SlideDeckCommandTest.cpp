/*
 * Runs the deck command in-process with argument lists and judges it by what it leaves behind: the
 * return code, the text on the error stream and the files on disk. Temporary directories keep the
 * tests apart, so a directory listing shows what the command wrote there. A written deck is opened
 * with libzip and its content.xml is searched as plain text.
 */
#include "links/SlideDeckCommand.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace tavi {
namespace {

std::vector<std::string> filesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  // Directories are listed too, and the order is unspecified, so the result suits comparisons with
  // no name or a single one.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    names.push_back(entry.path().lexically_relative(dir).string());
  return names;
}

std::string contentOf(const std::filesystem::path& file) {
  int code = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &code);
  if (!archive) return "";
  zip_stat_t stat;
  zip_stat(archive, "content.xml", 0, &stat);
  std::string data(stat.size, '\0');
  zip_file_t* entry = zip_fopen(archive, "content.xml", 0);
  zip_fread(entry, data.data(), stat.size);
  zip_fclose(entry);
  zip_discard(archive);
  return data;
}

TEST(SlideDeckCommandTest, RefusesBadInputWithOneLineAndWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    int exit;
  };
  // 0 and 181 sit just outside the accepted 1 to 180, and the long label has 21 characters where
  // 20 are allowed. The path under missing/ is well formed, so it gets past the argument checks
  // and fails at writing, with a code of its own.
  const Case cases[] = {
      {{}, SlideDeckCommand::badInput},
      {{"--min"}, SlideDeckCommand::badInput},
      {{"deck.pdf"}, SlideDeckCommand::badInput},
      {{".odp"}, SlideDeckCommand::badInput},
      {{"deck.odp", "--min"}, SlideDeckCommand::badInput},
      {{"deck.odp", "--min", "0"}, SlideDeckCommand::badInput},
      {{"deck.odp", "--min", "181"}, SlideDeckCommand::badInput},
      {{"deck.odp", "--min", "1e3"}, SlideDeckCommand::badInput},
      {{"deck.odp", "--min", " 5"}, SlideDeckCommand::badInput},
      {{"deck.odp", "--min", "99999999999999999999999"}, SlideDeckCommand::badInput},
      {{"deck.odp", "--label", "토론"}, SlideDeckCommand::badInput},
      {{"deck.odp", "--min", "5", "--label", "가나다라마바사아자차카타파하가나다라마바사"}, SlideDeckCommand::badInput},
      {{"deck.odp", "--size", "5"}, SlideDeckCommand::badInput},
      {{"missing/deck.odp"}, SlideDeckCommand::writeFailed},
      {{"deck.odp/"}, SlideDeckCommand::badInput},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    std::vector<std::string> args = c.args;
    if (!args.empty() && args[0].find("odp") != std::string::npos) args[0] = (dir / args[0]).string();
    std::ostringstream error;
    SCOPED_TRACE(args.empty() ? "" : args[0]);
    EXPECT_EQ(SlideDeckCommand::run(args, error), c.exit);
    const std::string line = error.str();
    ASSERT_FALSE(line.empty());
    // The first newline is the last character, so the text is one line. Emptiness is ruled out
    // before this, because for an empty string npos equals size() - 1 and the check would pass.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});
  }
}

TEST(SlideDeckCommandTest, WritesTheReadyButtonsWithTheTeachersStartFirst) {
  test::TempDir dir;
  std::ostringstream error;
  const auto file = dir / "Deck.ODP";
  ASSERT_EQ(SlideDeckCommand::run({file.string(), "--label", "그룹 토론", "--min", "+45"}, error), 0) << error.str();
  EXPECT_EQ(error.str(), "");
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"Deck.ODP"});
  const std::string content = contentOf(file);
  const auto made = content.find("start?min=45&amp;label=%EA%B7%B8%EB%A3%B9%20%ED%86%A0%EB%A1%A0");
  // The closing quote keeps this from matching a longer number or a link that has a label.
  const auto ready = content.find("start?min=5\"");
  ASSERT_NE(made, std::string::npos);
  ASSERT_NE(ready, std::string::npos);
  EXPECT_LT(made, ready);

  ASSERT_EQ(SlideDeckCommand::run({(dir / "plain.odp").string()}, error), 0) << error.str();
  EXPECT_EQ(contentOf(dir / "plain.odp").find("label="), std::string::npos);
}

}  // namespace
}  // namespace tavi
