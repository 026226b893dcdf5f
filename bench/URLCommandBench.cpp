/*
 * Times URLCommand::parse on links that range from a short command to one with a 4000-letter
 * label, a benchmark for each link. The string is built before the timed loop, so the loop
 * measures parsing alone.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "links/URLCommand.h"

using namespace tavi;

namespace {

void parseLink(benchmark::State& state, std::string url) {
  for (auto _ : state) benchmark::DoNotOptimize(URLCommand::parse(url));
}

BENCHMARK_CAPTURE(parseLink, start, std::string("daveviduz://start?min=10"));
BENCHMARK_CAPTURE(parseLink, startWithLabel,
                  std::string("daveviduz://start?min=10&label=%EA%B7%B8%EB%A3%B9%20%ED%86%A0%EB%A1%A0"));
BENCHMARK_CAPTURE(parseLink, adjust, std::string("daveviduz://adjust?min=-2"));
BENCHMARK_CAPTURE(parseLink, foreignScheme, std::string("https://example.com/start?min=10"));
BENCHMARK_CAPTURE(parseLink, long, "daveviduz://start?min=10&label=" + std::string(4000, 'a'));

}  // namespace
