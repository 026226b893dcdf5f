/*
 * Checks that settings survive in a JSON file and that nothing found at its path can stop the
 * program or be lost. Most tests put something at the path, open a store on it, change a value and
 * open a second store to see what reached the disk. Content that cannot be used reads as empty and
 * is moved to a copy beside the file, which damagedCopies finds by its name. The last tests check
 * where the settings, data and cache folders lie and how the installed information file is read.
 */
#include "base/JsonSettingsStore.h"

#include "base/AppInfo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>

#include "base/SupportPaths.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

using namespace tavi;
using tavi::test::readFile;
using tavi::test::TempDir;

namespace {


void writeFile(const std::filesystem::path& p, const std::string& text) {
  // Binary mode writes the bytes unchanged, so a kept copy can be compared with the text exactly.
  std::ofstream(p, std::ios::binary) << text;
}

// The rest of the name after the prefix is left open, so tests count the copies and take their
// paths from here.
std::vector<std::filesystem::path> damagedCopies(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().starts_with("settings.json.damaged-"))
      found.push_back(e.path());
  return found;
}

TEST(JsonSettingsStore, TypedReadsTreatOtherTypesAsAbsent) {
  // Without a path the store works from memory alone, which is enough for the typed reads.
  JsonSettingsStore s;
  s.set("b", true);
  s.set("i", 60);
  s.set("f", 60.0);
  s.set("x", 60.5);
  s.set("t", "text");
  s.set("big", 1e30);
  // This is the largest unsigned 64-bit value, above what a signed one holds, so integer() must
  // answer absent and not wrap round to -1. The 1e30 before it is out of range in the same way,
  // while 60.0 is a whole number and reads as 60.
  s.set("u", std::uint64_t{18446744073709551615ull});
  s.set("a", nlohmann::json::array({1, 2}));

  EXPECT_EQ(s.boolean("b"), true);
  EXPECT_EQ(s.boolean("i"), std::nullopt);
  EXPECT_EQ(s.boolean("t"), std::nullopt);
  EXPECT_EQ(s.integer("i"), 60);
  EXPECT_EQ(s.integer("f"), 60);
  EXPECT_EQ(s.integer("x"), std::nullopt);
  EXPECT_EQ(s.integer("big"), std::nullopt);
  EXPECT_EQ(s.integer("u"), std::nullopt);
  EXPECT_EQ(s.integer("b"), std::nullopt);
  EXPECT_EQ(s.integer("t"), std::nullopt);
  EXPECT_EQ(s.number("x"), 60.5);
  EXPECT_EQ(s.number("i"), 60.0);
  EXPECT_EQ(s.number("t"), std::nullopt);
  EXPECT_EQ(s.string("t"), "text");
  EXPECT_EQ(s.string("i"), std::nullopt);
  EXPECT_EQ(s.value("a"), nlohmann::json::array({1, 2}));
  EXPECT_EQ(s.value("missing"), std::nullopt);

  s.remove("t");
  EXPECT_EQ(s.string("t"), std::nullopt);
  s.remove("never set");
}

TEST(JsonSettingsStore, ChangesPersistAcrossInstances) {
  TempDir dir;
  // The folder "sub" does not exist yet, so the store has to create it when it saves.
  const auto file = dir / "sub" / "settings.json";
  {
    JsonSettingsStore s(file);
    s.set("music.on", false);
    s.set("pos.main", {{"x", 10}, {"y", 20}});
    s.set("chime", "tink");
    s.remove("chime");
  }
  // A second store has only the file to go by, so these reads prove what was saved, including that
  // the removed key is gone.
  JsonSettingsStore again(file);
  EXPECT_EQ(again.boolean("music.on"), false);
  EXPECT_EQ(again.value("pos.main"), (nlohmann::json{{"x", 10}, {"y", 20}}));
  EXPECT_EQ(again.string("chime"), std::nullopt);
  // A readable object file a teacher can edit by hand, and no temporary files left over.
  EXPECT_TRUE(nlohmann::json::parse(readFile(file)).is_object());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(JsonSettingsStore, DamagedFilesReadAsEmptyAndAreKeptAside) {
  // In order: a text cut off halfway, two valid JSON values that are not objects, an empty file,
  // and bytes that are not UTF-8.
  const std::string damaged[] = {"{\"music.on\": tru", "[1, 2]", "\"text\"", "", "\xff\xfe"};
  for (const std::string& text : damaged) {
    TempDir dir;
    const auto file = dir / "settings.json";
    writeFile(file, text);
    JsonSettingsStore s(file);
    EXPECT_EQ(s.value("music.on"), std::nullopt) << text;
    s.set("chime", "glass");

    auto copies = damagedCopies(dir.path());
    ASSERT_EQ(copies.size(), 1u) << text;
    // The copy must hold the old bytes unchanged, so that a person can still recover settings from
    // it.
    EXPECT_EQ(readFile(copies[0]), text);
    EXPECT_EQ(JsonSettingsStore(file).string("chime"), "glass");
  }
}

TEST(JsonSettingsStore, UnreadableFileIsKeptAside) {
  TempDir dir;
  const auto file = dir / "settings.json";
  std::filesystem::create_directory(file);  // a folder cannot be read as a file, even by root
  JsonSettingsStore s(file);
  EXPECT_EQ(s.value("x"), std::nullopt);
  s.set("x", 1);
  EXPECT_EQ(damagedCopies(dir.path()).size(), 1u);
  EXPECT_EQ(JsonSettingsStore(file).integer("x"), 1);
}

// `depth` arrays inside one object member.
std::string nestedFile(int depth) {
  return R"({"chime": "glass", "deep": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST(JsonSettingsStore, TooDeepOrTooLargeFilesAreKeptAside) {
  // The enclosing object counts as a level too: 64 arrays make 65 levels and are refused, while
  // the 63 arrays of the next test make 64 and are read. The last text is flat, but its padding
  // alone is 1 MiB.
  const std::string damaged[] = {nestedFile(20000), nestedFile(64),
                                 R"({"chime": "glass", "pad": ")" + std::string(1 << 20, 'x') + "\"}"};
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text.size());
    TempDir dir;
    const auto file = dir / "settings.json";
    writeFile(file, text);
    JsonSettingsStore s(file);
    EXPECT_EQ(s.string("chime"), std::nullopt);
    s.set("x", 1);
    ASSERT_EQ(damagedCopies(dir.path()).size(), 1u);
    // The new file holds only the value just set; nothing of the refused content is carried over.
    EXPECT_LT(std::filesystem::file_size(file), 100u);
  }
}

TEST(JsonSettingsStore, NestingWithinTheLimitIsKeptAndSavedCompactly) {
  TempDir dir;
  const auto file = dir / "settings.json";
  const std::string text = nestedFile(63);
  writeFile(file, text);
  JsonSettingsStore s(file);
  EXPECT_EQ(s.string("chime"), "glass");
  s.set("x", 1);
  EXPECT_TRUE(damagedCopies(dir.path()).empty());
  // Indented, each level would add a line as long as its depth: quadratic in the nesting.
  EXPECT_LT(readFile(file).size(), text.size() + 20);
  // The saved nesting must pass the same limit when it is read again, or the store's own file
  // would be put aside at the next start.
  EXPECT_EQ(JsonSettingsStore(file).value("deep"), nlohmann::json::parse(text)["deep"]);
}

TEST(JsonSettingsStore, FifoIsNeverWaitedOnAndIsKeptAside) {
  TempDir dir;
  const auto file = dir / "settings.json";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  // The store opens on another thread, so that a read that blocks shows as a timeout here and does
  // not hang the whole run.
  auto opened = std::async(std::launch::async, [&] { return JsonSettingsStore(file).value("x"); });
  // A future from std::async waits for its thread when it is destroyed. A stuck reader must
  // therefore be released before FAIL returns: opening and closing the writing end gives it an end
  // of file.
  if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Lets a reader stuck on the FIFO go, so the test ends.
    ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));
    FAIL() << "reading the settings waited for a writer on the FIFO";
  }
  EXPECT_EQ(opened.get(), std::nullopt);
  JsonSettingsStore s(file);
  s.set("x", 1);
  ASSERT_EQ(damagedCopies(dir.path()).size(), 1u);
  // The FIFO itself is moved aside, not a file made from what it held.
  EXPECT_TRUE(std::filesystem::is_fifo(damagedCopies(dir.path())[0]));
  EXPECT_EQ(JsonSettingsStore(file).integer("x"), 1);
}

TEST(JsonSettingsStore, UnwritableLocationIsSilent) {
  TempDir dir;
  writeFile(dir / "plain", "x");
  JsonSettingsStore s(dir / "plain" / "settings.json");  // parent is a file
  s.set("x", 1);
  EXPECT_EQ(s.integer("x"), 1);  // still answers from memory
  // The JSON library's dump() throws on such bytes by default, so saving has to cope with them.
  s.set("bad", std::string("\xff"));  // invalid UTF-8 must not throw either
}

TEST(JsonSettingsStore, SettingsFileLivesInTheEditionFolderUnderXdgConfig) {
  const auto file = settingsFile();
  EXPECT_EQ(file.filename(), "settings.json");
  // The XDG variables must be set for this run, since a path cannot be built from the null pointer
  // that getenv returns otherwise.
  EXPECT_EQ(file.parent_path().parent_path(), std::filesystem::path(std::getenv("XDG_CONFIG_HOME")));
  EXPECT_EQ(supportDirectory().parent_path(), std::filesystem::path(std::getenv("XDG_DATA_HOME")));
  // The caches go to the cache directory under the same folder name, never to the data directory.
  EXPECT_EQ(cacheDirectory().parent_path(), std::filesystem::path(std::getenv("XDG_CACHE_HOME")));
  EXPECT_EQ(cacheDirectory().filename(), supportDirectory().filename());
}

TEST(AppInfoFile, ReadsTheInstalledFileAndToleratesDamage) {
  TempDir dir;
  writeFile(dir / "info.json", R"({"CFBundleIdentifier": "a.b", "TaviEdition": "global"})");
  AppInfo info = AppInfo::fromDirectory(dir.path());
  EXPECT_EQ(info.bundleIdentifier(), "a.b");
  EXPECT_EQ(info.directory(), dir.path());
  writeFile(dir / "info.json", "{broken");
  // A broken information file gives no values, just like a missing one.
  EXPECT_EQ(AppInfo::fromDirectory(dir.path()).bundleIdentifier(), std::nullopt);
  // A resource folder without an information file (the build tree) still names its folder.
  std::filesystem::remove(dir / "info.json");
  EXPECT_EQ(AppInfo::fromDirectory(dir.path()).directory(), dir.path());
  EXPECT_TRUE(AppInfo::fromDirectory(dir / "missing").directory().empty());
}

TEST(AppInfoFile, IconFolderIsTheShareIconsBesideTheResources) {
  TempDir share;
  std::filesystem::create_directory(share / "app.id");
  // The icon folder is a sibling of the resource folder and is reported only if it exists, so the
  // same call gives a path once "icons" is made.
  EXPECT_EQ(AppInfo::fromDirectory(share / "app.id").iconFolder(), std::nullopt);
  std::filesystem::create_directory(share / "icons");
  EXPECT_EQ(AppInfo::fromDirectory(share / "app.id").iconFolder(), (share / "icons").string());
  EXPECT_EQ(AppInfo::fromDirectory(share / "missing").iconFolder(), std::nullopt);
}

}  // namespace
