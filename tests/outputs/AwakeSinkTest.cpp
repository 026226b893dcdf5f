/*
 * Feeds snapshots to an AwakeSink and checks which requests reach the service behind it. A shown
 * snapshot, running or ended, leads to one hold that later shown snapshots keep up, and a hidden
 * one releases it. The fake service records the calls and hands out ids, so the tests can compare
 * exactly what was held, kept and released.
 */
#include "outputs/AwakeSink.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/Edition.h"

using namespace tavi;

namespace {

class FakeAwakeService final : public AwakeService {
 public:
  // The reason is recorded before the refusal, so reasons counts attempts, refused ones included.
  // A refusal uses up no id: with lastId at 40, the first hold granted gets 41.
  std::optional<std::uint32_t> hold(const std::string& reason) override {
    reasons.push_back(reason);
    if (refuse) return std::nullopt;
    return ++lastId;
  }
  void release(std::uint32_t id) override { released.push_back(id); }
  void keep(std::uint32_t id, const std::string&) override { kept.push_back(id); }

  bool refuse = false;
  std::uint32_t lastId = 40;
  std::vector<std::string> reasons;
  std::vector<std::uint32_t> released;
  std::vector<std::uint32_t> kept;
};

const Snapshot hidden{};
const Snapshot running{.phase = Phase::run, .end = 100, .remain = 5};
const Snapshot ended{.phase = Phase::end, .end = 100};

TEST(AwakeSink, HeldExactlyWhileShown) {
  auto service = std::make_shared<FakeAwakeService>();
  AwakeSink sink(service);
  sink.receive(hidden, std::nullopt);
  EXPECT_TRUE(service->reasons.empty());

  sink.receive(running, Cue{CueKind::start, 1, std::nullopt});
  sink.receive(running, std::nullopt);
  sink.receive(ended, Cue{CueKind::end, 2, std::nullopt});
  ASSERT_EQ(service->reasons.size(), 1u);
  EXPECT_EQ(service->reasons[0], Edition::current().isGlobal() ? "Velmora practice running"
                                                              : "DaveViduz practice running");
  EXPECT_TRUE(sink.held());
  // Of the three shown snapshots the first takes the hold, and the other two keep it.
  EXPECT_EQ(service->kept, (std::vector<std::uint32_t>{41, 41}));

  sink.receive(hidden, std::nullopt);
  sink.receive(hidden, std::nullopt);
  EXPECT_EQ(service->kept.size(), 2u);
  EXPECT_EQ(service->released, std::vector<std::uint32_t>{41});
  EXPECT_FALSE(sink.held());
}

TEST(AwakeSink, RefusedHoldIsRetriedOnTheNextSnapshot) {
  auto service = std::make_shared<FakeAwakeService>();
  service->refuse = true;
  AwakeSink sink(service);
  sink.receive(running, std::nullopt);
  sink.receive(running, std::nullopt);
  EXPECT_EQ(service->reasons.size(), 2u);
  EXPECT_FALSE(sink.held());

  service->refuse = false;
  sink.receive(running, std::nullopt);
  sink.receive(running, std::nullopt);
  // Two refused attempts and one granted make three; the fourth running snapshot keeps the hold
  // instead of asking again.
  EXPECT_EQ(service->reasons.size(), 3u);
  sink.receive(hidden, std::nullopt);
  EXPECT_EQ(service->released, std::vector<std::uint32_t>{41});

  // Never held: hiding releases nothing.
  service->refuse = true;
  sink.receive(running, std::nullopt);
  sink.receive(hidden, std::nullopt);
  EXPECT_EQ(service->released.size(), 1u);
}

}  // namespace
