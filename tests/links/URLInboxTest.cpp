/*
 * Checks that links received before the launch is finished wait, then run in order of arrival, and
 * that later ones run at once on the engine given to launchFinished(). One test watches the order
 * through onRan, the other reads the engine's snapshot after each link.
 */
#include "links/URLInbox.h"

#include <gtest/gtest.h>

#include <memory>

#include "links/URLCommand.h"
#include "timer/Clock.h"

using namespace tavi;

namespace {

std::string link(const std::string& tail) { return URLCommand::scheme() + "://" + tail; }

}  // namespace

TEST(URLInbox, QueuesUntilLaunchedThenRunsInOrder) {
  TimerEngine engine(std::make_shared<FakeClock>(Date(1'700'000'000)));
  URLInbox inbox;
  std::vector<std::string> ran;
  inbox.onRan = [&](const std::string& url) {
    ran.push_back(url);
    // A command run from the queue may bring in another link; it runs at once.
    if (url == "a") inbox.receive("c");
  };
  inbox.receive("a");
  inbox.receive("b");
  EXPECT_TRUE(ran.empty());
  inbox.launchFinished(engine);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "c", "b"}));
  inbox.receive("d");
  EXPECT_EQ(ran.back(), "d");
  // The queue is empty by now, so a second call runs nothing again and the count stays at a, c, b,
  // d.
  inbox.launchFinished(engine);
  EXPECT_EQ(ran.size(), 4u);
}

TEST(URLInbox, RunsEachLinkOnTheEngineAsItsGrammarRoutesIt) {
  TimerEngine engine(std::make_shared<FakeClock>(Date(1'700'000'000)));
  URLInbox inbox;
  // The label is percent-encoded UTF-8, three bytes for each of the two syllables compared below.
  inbox.receive(link("start?min=10&label=%ED%86%A0%EB%A1%A0"));
  EXPECT_EQ(engine.snap().phase, Phase::hidden) << "ran before the launch finished";
  inbox.launchFinished(engine);
  EXPECT_EQ(engine.snap().phase, Phase::run);
  EXPECT_EQ(engine.snap().label, std::optional<std::string>("토론"));
  // Not exactly one of the links: nothing changes.
  inbox.receive(link("pause"));
  EXPECT_EQ(engine.snap().phase, Phase::run);
  inbox.receive(link("finish"));
  EXPECT_EQ(engine.snap().phase, Phase::hidden);
}
