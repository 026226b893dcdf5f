/*
 * Turns snapshots with a fixed end and time zone into the JSON the phone receives, and compares
 * either the whole object or single fields. Whole comparisons also catch a field too many.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/AppInfo.h"
#include "base/Edition.h"
#include "remote/RemoteState.h"
#include "timer/ClockText.h"

using namespace tavi;

namespace {

const AppInfo info;
const Calendar seoul{"Asia/Seoul"};
// 2026-03-04 15:40 in Seoul.
constexpr Date end = 1772606400;

}  // namespace

TEST(RemoteState, HiddenShowsOnlyThePhaseTheMusicAndTheEdition) {
  // The end is set on purpose: it must not show up in the result while the phase is hidden.
  const Snapshot hidden{.phase = Phase::hidden, .end = end};
  EXPECT_EQ(remoteState(hidden, {}, Edition(Edition::Kind::kr, info), seoul),
            nlohmann::json::parse(R"({"phase":"hidden","remain":0,"music":{"on":false},"edition":"kr"})"));
}

TEST(RemoteState, ARunningPracticeShowsItsEndAsTheCapsuleDoes) {
  const Snapshot run{.phase = Phase::run, .end = end, .remain = 9, .label = "토론"};
  const auto state = remoteState(run, {true, "Rain"}, Edition(Edition::Kind::global, info), seoul);
  EXPECT_EQ(state, nlohmann::json({{"phase", "run"},
                                   {"remain", 9},
                                   {"end", formatClockDisplay(end, seoul)},
                                   {"label", "토론"},
                                   {"music", {{"on", true}, {"title", "Rain"}}},
                                   {"edition", "global"}}));
  // The clock text takes no edition as an argument, so the one handed to remoteState does not
  // settle its form. The literal time is therefore checked only when the current edition is not
  // the global one.
  if (!Edition::current().isGlobal()) {
    EXPECT_EQ(state["end"], "15:40");
  }
}

TEST(RemoteState, TheEndOfAPracticeKeepsItsEndWithoutALabel) {
  const Snapshot ended{.phase = Phase::end, .end = end, .remain = 0};
  const auto state = remoteState(ended, {false, "Rain"}, Edition(Edition::Kind::kr, info), seoul);
  EXPECT_EQ(state["phase"], "end");
  EXPECT_EQ(state["end"], formatClockDisplay(end, seoul));
  EXPECT_FALSE(state.contains("label"));
  // The title stays even though the music is off; in the hidden case above, with no title given,
  // the key is missing.
  EXPECT_EQ(state["music"], nlohmann::json({{"on", false}, {"title", "Rain"}}));
}
