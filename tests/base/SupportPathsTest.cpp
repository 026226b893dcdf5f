/*
 * Checks that missing folders are created for the user alone at each level, while folders that
 * exist keep their mode and a file in the way makes the call fail.
 */
#include "base/SupportPaths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/ScopedUmask.h"
#include "tests/support/TempDir.h"

using namespace tavi;
using test::modeOf;

TEST(SupportPaths, PrivateFoldersAreTheUsersAloneAndOldOnesKeepTheirMode) {
  test::TempDir dir;
  // Under this umask an ordinary new folder would get 0755, so 0700 below shows that the function
  // narrows the mode itself.
  const test::ScopedUmask umask(022);
  std::filesystem::create_directory(dir / "shared");
  std::filesystem::permissions(dir / "shared", std::filesystem::perms(0755));

  EXPECT_TRUE(createPrivateDirectories(dir / "shared" / "data" / "edition" / "web"));
  for (const char* made : {"shared/data", "shared/data/edition", "shared/data/edition/web"})
    EXPECT_EQ(modeOf((dir / made).c_str()), 0700) << made;
  EXPECT_EQ(modeOf((dir / "shared").c_str()), 0755);
  EXPECT_TRUE(createPrivateDirectories(dir / "shared" / "data"));

  std::ofstream(dir / "plain") << "x";
  EXPECT_FALSE(createPrivateDirectories(dir / "plain"));
  EXPECT_FALSE(createPrivateDirectories(dir / "plain" / "below"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "plain"));
}
