#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>

#include "app/HotKeys.h"
#include "tests/support/FakeHotKeyService.h"
#include "timer/Clock.h"
#include "timer/TimerEngine.h"

namespace tavi {
namespace {

using test::FakeHotKeyService;

// Collects what the shortcuts send out. The callback captures this, so a Recorder has to be
// declared before the HotKeys that uses it and outlive it.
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

  // Each tuple is key code, shift, id. Ids 0 to 2 and 3 to 5 use the same three codes and differ
  // in shift alone: code 14 is id 1 plain and id 4 shifted.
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
  EXPECT_EQ(service.registrations.size(), 8u);
  // A refusal leaves a gap and does not renumber: id 1 is missing, and id 4 still takes off five
  // minutes.
  EXPECT_EQ(service.held, (std::set<int>{0, 2, 3, 4, 5, 6, 7}));
  service.press(4);
  EXPECT_EQ(rec.commands, std::vector<Command>{command::Adjust{-5}});
}

TEST(HotKeysTest, FailedNamesKeepListOrder) {
  FakeHotKeyService service;
  // Refused here in an order unlike the list's; the names must come back by id, 0, 3 and 7.
  service.taken = {{58, false}, {10, true}, {10, false}};
  HotKeys keys(service, nullptr);

  EXPECT_EQ(keys.failed(),
            (std::vector<std::string>{"Ctrl+Alt+1", "Ctrl+Alt+Shift+1", "Ctrl+Alt+M"}));
}

TEST(HotKeysTest, PressesBecomeTheirCommands) {
  const std::vector<std::pair<int, Command>> cases = {
      {0, command::Adjust{1}},  {1, command::Adjust{5}},  {2, command::Adjust{10}},
      {3, command::Adjust{-1}}, {4, command::Adjust{-5}}, {5, command::Adjust{-10}},
      {6, command::Finish{}},
  };
  for (const auto& [id, command] : cases) {
    // The id doubles as the index into bindings, so reordering that table changes what each press
    // means.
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

  // With no handler set, the press must be dropped without calling an empty function.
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

  // One below the range, one past its end, and one far outside.
  for (int id : {-1, 8, 1000}) service.press(id);
  EXPECT_TRUE(rec.commands.empty());
  EXPECT_EQ(rec.windowRequests, 0);
}

TEST(HotKeysTest, DestructionReleasesExactlyWhatRegistered) {
  FakeHotKeyService service;
  // These two are ids 5 and 6. They were never held, so the destructor must not release them, as
  // the combination may belong to another program.
  service.taken = {{19, true}, {53, false}};
  Recorder rec;
  { HotKeys keys(service, rec.onCommand()); }
  EXPECT_EQ(service.unregistered, (std::vector<int>{0, 1, 2, 3, 4, 7}));
  EXPECT_TRUE(service.held.empty());

  // Presses after destruction reach nobody.
  service.press(0);
  EXPECT_TRUE(rec.commands.empty());
}

// Keeps every snapshot with its optional cue in order of arrival, so a test can tell a silent
// update from no update.
class RecordingSink final : public CueSink {
 public:
  void receive(Snapshot snap, std::optional<Cue> cue) override { events.emplace_back(snap, cue); }
  std::vector<std::pair<Snapshot, std::optional<Cue>>> events;
};

// The shortcuts driving a real engine, as the application wires them.
class HotKeysEngineTest : public testing::Test {
 protected:
  static constexpr Date start = 1'700'000'010.0;  // 10 s past a whole minute

  HotKeysEngineTest() {
    engine.setSinks({sink});
    // The keys are built with a null handler and connected here, once the engine exists.
    keys.onCommand = [this](const Command& c) { engine.handle(c); };
  }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(start);
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  TimerEngine engine{clock};
  FakeHotKeyService service;
  HotKeys keys{service, nullptr};
};

TEST_F(HotKeysEngineTest, FiveFromIdleStartsThenMergesThenAnnouncesAChange) {
  service.press(1);
  ASSERT_EQ(sink->events.size(), 1u);
  // The end is rounded up to a whole minute. floorMinute gives 1,699,999,980, and 360 more makes
  // 1,700,000,340, which is 330 seconds after the start, while five minutes flat would fall inside
  // a minute.
  const Date end = floorMinute(start) + 6 * 60.0;  // next whole minute at least 5 min ahead
  EXPECT_EQ(engine.snap().phase, Phase::run);
  EXPECT_EQ(engine.snap().end, end);
  EXPECT_EQ(sink->events[0].second, (Cue{CueKind::start, start, std::nullopt}));

  clock->advance(1.5);
  service.press(1);
  ASSERT_EQ(sink->events.size(), 2u);
  EXPECT_EQ(engine.snap().end, end + 300.0);
  // A press 1.5 s after the start adds its five minutes but is merged into the start, so the sink
  // gets the new snapshot without a cue.
  EXPECT_EQ(sink->events[1].second, std::nullopt);

  clock->advance(10.0);
  service.press(1);
  ASSERT_EQ(sink->events.size(), 3u);
  EXPECT_EQ(engine.snap().end, end + 600.0);
  // At 1.5 + 10 = 11.5 s the merging is over, and the same press is announced with its own five
  // minutes, not the ten added since the start.
  EXPECT_EQ(sink->events[2].second, (Cue{CueKind::changed, start + 11.5, 5}));
}

TEST_F(HotKeysEngineTest, ShiftZeroWhileIdleDoesNothing) {
  // Id 5 takes off ten minutes; with nothing running there must be neither a snapshot nor a cue.
  service.press(5);
  EXPECT_TRUE(sink->events.empty());
  EXPECT_EQ(engine.snap(), Snapshot{});
}

}  // namespace
}  // namespace tavi
