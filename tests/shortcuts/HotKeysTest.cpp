/*
 * Tests how HotKeys registers its eight combinations with a service, turns presses into commands,
 * and tracks which combinations failed or were renamed. A fake service stands in for the system:
 * tests mark combinations as taken before building HotKeys, then simulate presses and assignments
 * by id. The last tests connect HotKeys to a real TimerEngine with a fake clock and look at the
 * snapshots and cues that reach a sink.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>

#include "base/Edition.h"
#include "shortcuts/HotKeys.h"
#include "tests/support/FakeHotKeyService.h"
#include "timer/Clock.h"
#include "timer/TimerEngine.h"

namespace tavi {
namespace {

using test::FakeHotKeyService;

// Its handler captures this, so a Recorder must stay in place and outlive every use of the
// handler. The tests declare it before the HotKeys for that reason.
struct Recorder {
  std::vector<Command> commands;
  int windowRequests = 0;
  std::function<void(const Command&)> onCommand() {
    return [this](const Command& c) { commands.push_back(c); };
  }
};

TEST(HotKeysTest, RegistersEveryCombinationInOrder) {
  FakeHotKeyService service;
  HotKeys keys(service, nullptr);

  // Each tuple is key code, Shift, id. A code can appear twice: 14 is id 1 without Shift and id 4
  // with it.
  const std::vector<std::tuple<int, bool, int>> expected = {
      {10, false, 0}, {14, false, 1}, {19, false, 2}, {10, true, 3},
      {14, true, 4},  {19, true, 5},  {53, false, 6}, {58, false, 7}};
  EXPECT_EQ(service.registrations, expected);
  EXPECT_TRUE(keys.failed().empty());
}

TEST(HotKeysTest, TakenCombinationFailsAndTheOthersStillWork) {
  FakeHotKeyService service;
  service.taken = {{14, false}};
  Recorder rec;
  HotKeys keys(service, rec.onCommand());

  EXPECT_EQ(keys.failed(), std::vector<std::string>{"Ctrl+Alt+5"});
  // The refused combination was still tried, so there are eight attempts but only seven held, with
  // id 1 missing.
  EXPECT_EQ(service.registrations.size(), 8u);
  EXPECT_EQ(service.held, (std::set<int>{0, 2, 3, 4, 5, 6, 7}));
  service.press(4);
  EXPECT_EQ(rec.commands, std::vector<Command>{command::Adjust{-5}});
}

TEST(HotKeysTest, FailedNamesKeepListOrder) {
  FakeHotKeyService service;
  // Given out of order on purpose. These are ids 7, 3 and 0, and the names must come back as 0, 3,
  // 7.
  service.taken = {{58, false}, {10, true}, {10, false}};
  HotKeys keys(service, nullptr);

  EXPECT_EQ(keys.failed(),
            (std::vector<std::string>{"Ctrl+Alt+1", "Ctrl+Alt+Shift+1", "Ctrl+Alt+M"}));
}

TEST(HotKeysTest, PressesBecomeTheirCommands) {
  // Id 7 is left out because it yields no command; it has its own test below.
  const std::vector<std::pair<int, Command>> cases = {
      {0, command::Adjust{1}},  {1, command::Adjust{5}},  {2, command::Adjust{10}},
      {3, command::Adjust{-1}}, {4, command::Adjust{-5}}, {5, command::Adjust{-10}},
      {6, command::Finish{}},
  };
  for (const auto& [id, command] : cases) {
    SCOPED_TRACE(HotKeys::bindings[id].name);
    FakeHotKeyService service;
    Recorder rec;
    HotKeys keys(service, rec.onCommand());
    keys.onOpenWindow = [&] { ++rec.windowRequests; };
    service.press(id);
    EXPECT_EQ(rec.commands, std::vector<Command>{command});
    EXPECT_EQ(rec.windowRequests, 0);
  }
}

TEST(HotKeysTest, WindowKeyOpensTheControlWindowOnlyWhenSet) {
  FakeHotKeyService service;
  Recorder rec;
  HotKeys keys(service, rec.onCommand());

  // No window handler is set yet, so this press must pass without effect rather than call an empty
  // function.
  service.press(7);
  EXPECT_EQ(rec.windowRequests, 0);

  keys.onOpenWindow = [&] { ++rec.windowRequests; };
  service.press(7);
  EXPECT_EQ(rec.windowRequests, 1);
  EXPECT_TRUE(rec.commands.empty());
}

TEST(HotKeysTest, UnknownIdentifiersAreIgnored) {
  FakeHotKeyService service;
  Recorder rec;
  HotKeys keys(service, rec.onCommand());
  keys.onOpenWindow = [&] { ++rec.windowRequests; };

  // Valid ids run from 0 to 7, so -1 and 8 sit just outside each end. Used as an index into the
  // bindings, they would read out of bounds.
  for (int id : {-1, 8, 1000}) service.press(id);
  EXPECT_TRUE(rec.commands.empty());
  EXPECT_EQ(rec.windowRequests, 0);
}

TEST(HotKeysTest, DestructionReleasesExactlyWhatRegistered) {
  FakeHotKeyService service;
  // These are ids 5 and 6. They were never held, so they must be absent from the list of released
  // ids.
  service.taken = {{19, true}, {53, false}};
  Recorder rec;
  { HotKeys keys(service, rec.onCommand()); }
  EXPECT_EQ(service.unregistered, (std::vector<int>{0, 1, 2, 3, 4, 7}));
  EXPECT_TRUE(service.held.empty());

  // Presses after destruction reach nobody.
  service.press(0);
  EXPECT_TRUE(rec.commands.empty());
}

// Keeps each snapshot beside its cue. An event with an empty cue is a change of state with nothing
// to announce.
class RecordingSink final : public CueSink {
 public:
  void receive(Snapshot snap, std::optional<Cue> cue) override { events.emplace_back(snap, cue); }
  std::vector<std::pair<Snapshot, std::optional<Cue>>> events;
};

// The shortcuts driving a real engine, as the application wires them.
TEST(HotKeysTest, DesktopAssignedTriggersBecomeTheNamesAndRefusalsFail) {
  FakeHotKeyService service;
  HotKeys keys(service, nullptr);
  int changes = 0;
  keys.onChange = [&] { ++changes; };

  service.assign(0, "Meta+1");
  service.assign(6, std::nullopt);
  service.assign(2, "");  // held without a trigger: it cannot be pressed
  EXPECT_EQ(keys.name(0), "Meta+1");
  EXPECT_EQ(keys.name(6), "Ctrl+Alt+X");
  EXPECT_EQ(keys.name(2), "Ctrl+Alt+0");
  // A refused combination keeps its built-in name, so the user can be told which one is missing.
  // The order follows the ids, not the calls: 6 was refused before 2 but is listed after it.
  EXPECT_EQ(keys.failed(), (std::vector<std::string>{"Ctrl+Alt+0", "Ctrl+Alt+X"}));
  EXPECT_EQ(changes, 3);

  // The same word again changes nothing; an id outside the list is ignored.
  service.assign(0, "Meta+1");
  service.assign(8, "Ctrl+9");
  service.assign(-1, std::nullopt);
  EXPECT_EQ(changes, 3);

  // The teacher gave the refused one a trigger in the desktop's settings.
  service.assign(6, "Ctrl+Alt+E");
  EXPECT_EQ(keys.name(6), "Ctrl+Alt+E");
  EXPECT_EQ(keys.failed(), std::vector<std::string>{"Ctrl+Alt+0"});
  // Only an assignment that alters something counts: three at first, none for the repeat and the
  // two bad ids, one for this repair.
  EXPECT_EQ(changes, 4);
}

TEST(HotKeysTest, ReleasesTheServiceCallbacksWhenGone) {
  FakeHotKeyService service;
  { HotKeys keys(service, nullptr); }
  // The service outlives HotKeys here, so a callback left behind would point into a destroyed
  // object.
  EXPECT_FALSE(service.onPress);
  EXPECT_FALSE(service.onAssigned);
}

TEST(HotKeysTest, KeyNamesAndDescriptionsForTheDesktopsLists) {
  // Both languages are listed and the expected text goes through loc as well, so the test does not
  // depend on which one is active.
  const std::pair<const char*, const char*> descriptions[] = {
      {"1분 더하기", "Add 1 minute"},   {"5분 더하기", "Add 5 minutes"},   {"10분 더하기", "Add 10 minutes"},
      {"1분 빼기", "Take off 1 minute"}, {"5분 빼기", "Take off 5 minutes"}, {"10분 빼기", "Take off 10 minutes"},
      {"실습 끝내기", "End the practice"}, {"타이머 창 열기", "Open the timer window"},
  };
  // Shift is not part of the key name, so ids 3 to 5 repeat those of 0 to 2.
  const char* keyNames[] = {"1", "5", "0", "1", "5", "0", "x", "m"};
  for (int id = 0; id < 8; ++id) {
    EXPECT_EQ(HotKeys::description(id), loc(descriptions[id].first, descriptions[id].second));
    EXPECT_EQ(HotKeys::keyName(id), keyNames[id]);
  }
}

class HotKeysEngineTest : public testing::Test {
 protected:
  static constexpr Date start = 1'700'000'010.0;  // 10 s past a whole minute

  HotKeysEngineTest() {
    engine.setSinks({sink});
    keys.onCommand = [this](const Command& c) { engine.handle(c); };
  }

  // Order matters from here on: members are destroyed in reverse, so keys goes first, while the
  // service and engine it uses are still alive.
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(start);
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  TimerEngine engine{clock};
  FakeHotKeyService service;
  HotKeys keys{service, nullptr};
};

TEST_F(HotKeysEngineTest, FiveFromIdleStartsThenMergesThenAnnouncesAChange) {
  service.press(1);
  ASSERT_EQ(sink->events.size(), 1u);
  // The start lies inside a minute, so five minutes after its floor would be less than five
  // minutes away. The sixth is the first whole minute far enough.
  const Date end = floorMinute(start) + 6 * 60.0;  // next whole minute at least 5 min ahead
  EXPECT_EQ(engine.snap().phase, Phase::run);
  EXPECT_EQ(engine.snap().end, end);
  EXPECT_EQ(sink->events[0].second, (Cue{CueKind::start, start, std::nullopt}));

  clock->advance(1.5);
  service.press(1);
  ASSERT_EQ(sink->events.size(), 2u);
  EXPECT_EQ(engine.snap().end, end + 300.0);
  // Only 1.5 s after the start, the press still adds its 300 s, but it is taken as part of
  // starting and gets no cue.
  EXPECT_EQ(sink->events[1].second, std::nullopt);

  clock->advance(10.0);
  service.press(1);
  ASSERT_EQ(sink->events.size(), 3u);
  EXPECT_EQ(engine.snap().end, end + 600.0);
  // The time is 1.5 + 10 s after the start. The 5 is what this press added, not the sum with the
  // silent one before it.
  EXPECT_EQ(sink->events[2].second, (Cue{CueKind::changed, start + 11.5, 5}));
}

TEST_F(HotKeysEngineTest, ShiftZeroWhileIdleDoesNothing) {
  // Id 5 takes off ten minutes. With no timer running there is nothing to shorten, so no event
  // goes out and the snapshot stays at its default.
  service.press(5);
  EXPECT_TRUE(sink->events.empty());
  EXPECT_EQ(engine.snap(), Snapshot{});
}

}  // namespace
}  // namespace tavi
