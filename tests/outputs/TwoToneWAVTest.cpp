#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "outputs/TwoToneWAV.h"

using namespace tavi;

namespace {

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::string asciiAt(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
  return std::string(b.begin() + at, b.begin() + at + n);
}

std::vector<double> samplesOf(const std::vector<std::uint8_t>& wav) {
  std::vector<double> samples;
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2)
    samples.push_back(static_cast<std::int16_t>(u16At(wav, at)));
  return samples;
}

// Power of one frequency over samples [from, to) (Goertzel).
double power(const std::vector<double>& x, std::size_t from, std::size_t to, double hz) {
  const double coeff = 2 * std::cos(2 * std::numbers::pi * hz / 44100);
  double s1 = 0, s2 = 0;
  for (std::size_t i = from; i < to; ++i) {
    double s0 = x[i] + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// Made once for all the checks below.
const std::vector<std::uint8_t>& chime() {
  static const auto wav = twoToneWAV();
  return wav;
}

}  // namespace

TEST(TwoToneWAV, HeaderDescribesMono16BitPCM) {
  const auto& b = chime();
  // 50714 samples: 1.15 × 44100 falls just short of 50715 in double precision.
  ASSERT_EQ(b.size(), 101472u);
  EXPECT_EQ(asciiAt(b, 0, 4), "RIFF");
  EXPECT_EQ(u32At(b, 4), 101464u);
  EXPECT_EQ(asciiAt(b, 8, 8), "WAVEfmt ");
  EXPECT_EQ(u32At(b, 16), 16u);
  EXPECT_EQ(u16At(b, 20), 1);
  EXPECT_EQ(u16At(b, 22), 1);
  EXPECT_EQ(u32At(b, 24), 44100u);
  EXPECT_EQ(u32At(b, 28), 88200u);
  EXPECT_EQ(u16At(b, 32), 2);
  EXPECT_EQ(u16At(b, 34), 16);
  EXPECT_EQ(asciiAt(b, 36, 4), "data");
  EXPECT_EQ(u32At(b, 40), 101428u);
}

TEST(TwoToneWAV, StartsAtZeroAndEndsInSilence) {
  auto samples = samplesOf(chime());
  EXPECT_EQ(samples[0], 0);
  EXPECT_NE(samples[1], 0);
  // The second tone, 0.12 s late and one second long, has ended by sample 49392.
  for (std::size_t i = 49392; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
  double peak = 0;
  for (double s : samples) peak = std::max(peak, std::abs(s));
  // Two tones of at most 0.22 each: loud, never clipped.
  EXPECT_GT(peak, 0.2 * 32767);
  EXPECT_LT(peak, 0.44 * 32767);
}

TEST(TwoToneWAV, FirstToneAloneThenBothTogether) {
  auto samples = samplesOf(chime());
  const double first = 1318.5, second = 1975.5, other[] = {880, 1650, 2500};
  auto dominant = [&](std::size_t from, std::size_t to, double hz) {
    double p = power(samples, from, to, hz);
    for (double o : other) EXPECT_GT(p, 100 * power(samples, from, to, o)) << hz << " vs " << o;
    return p;
  };
  // Before 0.12 s only the first tone sounds.
  double lone = dominant(441, 5292, first);
  EXPECT_GT(lone, 100 * power(samples, 441, 5292, second));
  // Shortly after, both sound.
  dominant(5292 + 441, 5292 + 4410, first);
  dominant(5292 + 441, 5292 + 4410, second);
}
