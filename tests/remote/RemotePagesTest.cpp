/*
 * Loads the phone page's files from a temporary folder and looks them up by request path. The
 * lookups run against what load() returned, so each test writes or removes its files first and
 * loads afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "remote/RemotePages.h"
#include "tests/support/Fifo.h"
#include "tests/support/RemotePageFiles.h"
#include "tests/support/TempDir.h"

using namespace tavi;

TEST(RemotePages, ServesTheThreeFilesWithTheirTypesAndTheLanguage) {
  test::TempDir folder;
  test::writeRemotePages(folder.path());
  for (const char* lang : {"ko", "en"}) {
    const RemotePages pages = RemotePages::load(folder.path(), lang);
    const RemotePage* index = pages.find("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->contentType, "text/html; charset=utf-8");
    // The language given to load() ends up in the page's lang attribute, so the same files give a
    // different body for each language.
    EXPECT_EQ(index->body, "<!doctype html><html lang=\"" + std::string(lang) +
                               "\"><script src=\"remote.js\"></script>");
    ASSERT_TRUE(pages.find("/remote.js"));
    EXPECT_EQ(pages.find("/remote.js")->contentType, "text/javascript; charset=utf-8");
    EXPECT_EQ(pages.find("/remote.js")->body, test::remoteScript);
    ASSERT_TRUE(pages.find("/remote.css"));
    EXPECT_EQ(pages.find("/remote.css")->contentType, "text/css; charset=utf-8");
    EXPECT_EQ(pages.find("/remote.css")->body, test::remoteStyle);
  }
}

TEST(RemotePages, FindsNoOtherPath) {
  test::TempDir folder;
  test::writeRemotePages(folder.path());
  // This file really exists in the folder, so its miss shows that being there is not enough to be
  // served. The encoded and upper-case paths show that a path is neither decoded nor folded before
  // the lookup.
  std::ofstream(folder / "secret.txt") << "no";
  const RemotePages pages = RemotePages::load(folder.path(), "ko");
  for (const char* path : {"", "/index.html", "/secret.txt", "/../x", "/./remote.js", "//", "/remote.js?x",
                           "/remote.js/", "/remote%2Ejs", "%2Fremote.js", "/REMOTE.JS", "remote.js", "/remote.js#x"})
    EXPECT_EQ(pages.find(path), nullptr) << path;
}

TEST(RemotePages, LeavesOutAFileThatCannotBeReadWithoutWaiting) {
  test::TempDir folder;
  test::writeRemotePages(folder.path());
  std::filesystem::remove(folder / "remote.js");
  std::filesystem::remove(folder / "remote.css");
  // Opening a FIFO for reading normally blocks until a writer comes, so a plain open of this name
  // would hang load().
  test::Fifo fifo(folder / "remote.css");
  std::optional<RemotePages> pages;
  ASSERT_TRUE(fifo.returnsWithin([&] { pages = RemotePages::load(folder.path(), "ko"); }));
  EXPECT_NE(pages->find("/"), nullptr);
  EXPECT_EQ(pages->find("/remote.js"), nullptr);
  EXPECT_EQ(pages->find("/remote.css"), nullptr);
  EXPECT_EQ(RemotePages::load(folder / "missing", "ko").find("/"), nullptr);
}
