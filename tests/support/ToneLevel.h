#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace tavi::test {

// Amplitude (full scale = 1) of the tone at `frequency` in the samples [from, to) of every
// `stride`-th sample (one channel of interleaved audio): Goertzel over a Hann window, which keeps
// other tones from leaking in.
inline double toneLevel(const std::vector<float>& samples, std::size_t from, std::size_t to, double rate,
                        double frequency, std::size_t stride = 1) {
  to = std::min(to, samples.size() / stride);
  if (to <= from + 1) return 0;
  const double n = static_cast<double>(to - from);
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
  double previous = 0, beforePrevious = 0, weights = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i - from) / (n - 1));
    weights += w;
    const double current = w * samples[i * stride] + coefficient * previous - beforePrevious;
    beforePrevious = previous;
    previous = current;
  }
  const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
  return 2 * std::sqrt(std::max(power, 0.0)) / weights;
}

// The largest magnitude among the samples [from, to) of one channel.
inline double peak(const std::vector<float>& samples, std::size_t from, std::size_t to, std::size_t stride = 1) {
  double most = 0;
  for (std::size_t i = from; i < std::min(to, samples.size() / stride); ++i)
    most = std::max(most, static_cast<double>(std::abs(samples[i * stride])));
  return most;
}

}  // namespace tavi::test
