/*
 * Times a timer tick that has nothing to publish, and reports next to the time how many sink calls
 * and heap allocations happened meanwhile. The global operator new is replaced for the whole
 * program to count allocations. Both counters are read after the timer has started and again after
 * the loop, so the set-up is left out of the difference.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "timer/TimerEngine.h"

using namespace tavi;

namespace {

// Counts heap allocations so the quiet tick can show it makes none.
std::size_t allocations = 0;

class CountingSink final : public CueSink {
 public:
  void receive(Snapshot, std::optional<Cue>) override { ++calls; }
  std::size_t calls = 0;
};

void quietTick(benchmark::State& state) {
  auto clock = std::make_shared<FakeClock>(1767268800.0);
  auto sink = std::make_shared<CountingSink>();
  TimerEngine engine(clock);
  engine.setSinks({sink});
  // The label is too long for the string's inline buffer, so a tick that copied it would show up
  // as an allocation.
  engine.handle(command::Start{30, std::string("a label longer than sso buffer")});
  const std::size_t callsBefore = sink->calls;
  const std::size_t allocationsBefore = allocations;
  for (auto _ : state) {
    // Stay within one minute left so nothing is published.
    clock->setNow(1767268800.0 + 1.0 + static_cast<double>(state.iterations() % 50));
    engine.tick();
  }
  state.counters["sink_calls"] = static_cast<double>(sink->calls - callsBefore);
  state.counters["allocations"] = static_cast<double>(allocations - allocationsBefore);
}
BENCHMARK(quietTick);

}  // namespace

void* operator new(std::size_t n) {
  ++allocations;
  // malloc(0) may return null, which would be taken for a lack of memory, so at least one byte is
  // asked for.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
