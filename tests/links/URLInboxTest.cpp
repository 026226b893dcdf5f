#include "links/URLInbox.h"

#include <gtest/gtest.h>

using namespace tavi;

TEST(URLInbox, QueuesUntilLaunchedThenRunsInOrder) {
  URLInbox inbox;
  std::vector<std::string> ran;
  inbox.onRun = [&](const std::string& url) {
    ran.push_back(url);
    // A command run from the queue may bring in another link; it runs at once.
    if (url == "a") inbox.receive("c");
  };
  inbox.receive("a");
  inbox.receive("b");
  EXPECT_TRUE(ran.empty());
  inbox.launchFinished();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "c", "b"}));
  inbox.receive("d");
  EXPECT_EQ(ran.back(), "d");
  inbox.launchFinished();
  EXPECT_EQ(ran.size(), 4u);
}
