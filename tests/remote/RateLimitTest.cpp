#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "remote/RateLimit.h"

using namespace tavi;

namespace {

struct Take {
  std::string client;
  double now;
  bool given;
};

// Takes in order, each expected given or refused.
void expectTakes(RateLimit& limit, std::initializer_list<Take> takes) {
  int step = 0;
  for (const Take& take : takes)
    EXPECT_EQ(limit.take(take.client, take.now), take.given) << "step " << step++ << ": " << take.client << " at " << take.now;
}

}  // namespace

TEST(RateLimit, GivesTheBurstThenRefillsAtItsRate) {
  RateLimit limit(3, 2);
  expectTakes(limit, {{"a", 10, true}, {"a", 10, true}, {"a", 10, true}, {"a", 10, false},
                      {"a", 10.4, false}, {"a", 10.5, true}, {"a", 10.5, false},
                      // A long quiet fills the bucket, never beyond the burst.
                      {"a", 1000, true}, {"a", 1000, true}, {"a", 1000, true}, {"a", 1000, false}});
}

TEST(RateLimit, EachClientHasItsOwnBucket) {
  RateLimit limit(1, 1);
  expectTakes(limit, {{"192.168.1.20", 0, true}, {"192.168.1.20", 0, false}, {"192.168.1.21", 0, true},
                      {"fd00::20", 0, true}});
}

TEST(RateLimit, AClockThatGoesBackGivesNothingBack) {
  RateLimit limit(1, 1);
  expectTakes(limit, {{"a", 100, true}, {"a", 50, false}, {"a", 100.5, false}, {"a", 101, true}});
}

TEST(RateLimit, AFloodOfNewClientsForgetsTheQuietOnesAndNotTheBusyOne) {
  RateLimit limit(1, 0.001, 2);
  // The third client takes the place of the one quiet the longest.
  expectTakes(limit, {{"busy", 0, true}, {"quiet", 1, true}, {"busy", 2, false}, {"new", 3, true},
                      {"busy", 4, false}, {"quiet", 5, true}, {"busy", 6, false}});
}
