#include <gtest/gtest.h>

#include "remote/RateLimit.h"

using namespace tavi;

TEST(RateLimit, GivesTheBurstThenRefillsAtItsRate) {
  RateLimit limit(3, 2);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.take("a", 10)) << i;
  EXPECT_FALSE(limit.take("a", 10));
  EXPECT_FALSE(limit.take("a", 10.4));
  EXPECT_TRUE(limit.take("a", 10.5));
  EXPECT_FALSE(limit.take("a", 10.5));
  // A long quiet fills the bucket, never beyond the burst.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.take("a", 1000)) << i;
  EXPECT_FALSE(limit.take("a", 1000));
}

TEST(RateLimit, EachClientHasItsOwnBucket) {
  RateLimit limit(1, 1);
  EXPECT_TRUE(limit.take("192.168.1.20", 0));
  EXPECT_FALSE(limit.take("192.168.1.20", 0));
  EXPECT_TRUE(limit.take("192.168.1.21", 0));
  EXPECT_TRUE(limit.take("fd00::20", 0));
}

TEST(RateLimit, AClockThatGoesBackGivesNothingBack) {
  RateLimit limit(1, 1);
  EXPECT_TRUE(limit.take("a", 100));
  EXPECT_FALSE(limit.take("a", 50));
  EXPECT_FALSE(limit.take("a", 100.5));
  EXPECT_TRUE(limit.take("a", 101));
}

TEST(RateLimit, AFloodOfNewClientsForgetsTheQuietOnesAndNotTheBusyOne) {
  RateLimit limit(1, 0.001, 2);
  EXPECT_TRUE(limit.take("busy", 0));
  EXPECT_TRUE(limit.take("quiet", 1));
  EXPECT_FALSE(limit.take("busy", 2));
  // The third client takes the place of the one quiet the longest.
  EXPECT_TRUE(limit.take("new", 3));
  EXPECT_FALSE(limit.take("busy", 4));
  EXPECT_TRUE(limit.take("quiet", 5));
  EXPECT_FALSE(limit.take("busy", 6));
}
