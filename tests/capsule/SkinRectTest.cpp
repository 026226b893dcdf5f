#include <gtest/gtest.h>

#include "capsule/SkinRect.h"

using namespace tavi;

TEST(VolumeZone, PillTakesPressesFourPointsAboveAndBelowButNotBeside) {
  const VolumeZone zone{.pill = {10, 50, 90, 12}, .trackX = 30, .trackW = 60};
  const std::tuple<double, double, bool> cases[] = {
      {10, 46, true},     {10, 45.9, false},  {99.9, 65.9, true}, {50, 66, false},
      {9.9, 55, false},   {100, 55, false},   {55, 56, true},
  };
  for (const auto& [x, y, inside] : cases) EXPECT_EQ(zone.contains(x, y), inside) << x << "," << y;

  // A slider the skin did not draw takes nothing.
  EXPECT_FALSE((VolumeZone{.pill = {10, 50, 0, 12}}.contains(10, 55)));
  EXPECT_FALSE(VolumeZone{}.contains(0, 0));
}

TEST(VolumeZone, ValueFollowsTheTrack) {
  const VolumeZone zone{.pill = {0, 0, 200, 12}, .trackX = 30, .trackW = 60};
  struct Case {
    double x;
    bool pressing;
    std::optional<int> volume;
  };
  const Case cases[] = {
      {60, true, 50},  {90, false, 100}, {200, false, 100}, {30, true, 0},   {-50, false, 0},
      // A press on the icon, more than 8 points left of the track, does not jump the volume;
      // a slide dragged there does.
      {22, true, 0},   {21.9, true, std::nullopt},          {21.9, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(zone.value(c.x, c.pressing), c.volume) << c.x << " " << c.pressing;
}

TEST(VolumeZone, ValueRoundsHalvesUp) {
  const VolumeZone zone{.trackX = 0, .trackW = 100};
  EXPECT_EQ(zone.value(2.5, true), 3);
  EXPECT_EQ(zone.value(2.4, true), 2);
  EXPECT_EQ(zone.value(99.5, true), 100);
  EXPECT_EQ(VolumeZone{}.value(10, false), std::nullopt);
  EXPECT_EQ((VolumeZone{.trackX = 5, .trackW = -1}.value(10, false)), std::nullopt);
}
