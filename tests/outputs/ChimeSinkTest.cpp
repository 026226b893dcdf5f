/*
 * Checks that a ChimeSink takes its sound from the settings, stores a new choice there and plays
 * it on the end cue alone. The fixture gives a test its own settings and a fake player that
 * records the kinds played.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/JsonSettingsStore.h"
#include "outputs/ChimeSink.h"
#include "tests/support/FakeChimePlayer.h"

using namespace tavi;

namespace {

using test::FakeChimePlayer;

struct ChimeSinkTest : testing::Test {
  std::shared_ptr<FakeChimePlayer> player = std::make_shared<FakeChimePlayer>();
  JsonSettingsStore settings;
};

Cue cue(CueKind kind) { return Cue{kind, 0, std::nullopt}; }

}  // namespace

TEST_F(ChimeSinkTest, KindIsReadFromTheStoredChoice) {
  // With nothing stored, a string in the wrong case or a value that is no string, the kind falls
  // back to twoTone.
  const std::pair<std::optional<nlohmann::json>, ChimeKind> cases[] = {
      {std::nullopt, ChimeKind::twoTone}, {"glass", ChimeKind::glass},
      {"tink", ChimeKind::tink},          {"twoTone", ChimeKind::twoTone},
      {"Glass", ChimeKind::twoTone},      {1, ChimeKind::twoTone},
  };
  for (const auto& [stored, expected] : cases) {
    if (stored)
      settings.set("chime", *stored);
    else
      settings.remove("chime");
    // A new sink per row, so the kind cannot be left over from an earlier row.
    EXPECT_EQ(ChimeSink(player, settings).kind(), expected) << (stored ? stored->dump() : "none");
  }
}

TEST_F(ChimeSinkTest, SettingTheKindIsStoredAtOnce) {
  ChimeSink sink(player, settings);
  sink.setKind(ChimeKind::tink);
  EXPECT_EQ(sink.kind(), ChimeKind::tink);
  EXPECT_EQ(settings.string("chime"), "tink");
  EXPECT_EQ(ChimeSink(player, settings).kind(), ChimeKind::tink);
}

TEST_F(ChimeSinkTest, OnlyTheEndCuePlaysTheChosenSound) {
  ChimeSink sink(player, settings);
  for (CueKind kind : {CueKind::start, CueKind::changed, CueKind::warn10, CueKind::warn5,
                       CueKind::special})
    sink.receive(Snapshot{.phase = Phase::run}, cue(kind));
  // The end phase without a cue is not enough to play anything.
  sink.receive(Snapshot{.phase = Phase::end}, std::nullopt);
  EXPECT_TRUE(player->played.empty());

  sink.receive(Snapshot{.phase = Phase::end}, cue(CueKind::end));
  // A choice made on a live sink applies from its next end cue.
  sink.setKind(ChimeKind::glass);
  sink.receive(Snapshot{.phase = Phase::end}, cue(CueKind::end));
  EXPECT_EQ(player->played, (std::vector{ChimeKind::twoTone, ChimeKind::glass}));
}
