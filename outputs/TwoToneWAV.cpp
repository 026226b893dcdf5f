/*
 * Synthesizes the chime in memory: two decaying sine tones are summed as doubles, then written as
 * 16-bit samples behind a 44-byte WAV header. The header's sizes derive from the sample count, so
 * the buffer length is settled first.
 */
#include "outputs/TwoToneWAV.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace tavi {

namespace {
// 10 ms attack to 0.22, exponential decay to 0.0001 at 0.9 s, linear fade to 0 by 1 s.
double envelope(double t) {
  if (t < 0.01) return t * 0.22 / 0.01;
  // The base is 0.0001 / 0.22, so the curve starts at 0.22 and meets the fade at 0.0001 without a
  // jump.
  if (t < 0.9) return 0.22 * std::pow(0.00045454545454545455, (t - 0.01) / 0.89);
  return std::max(0.0, (t - 0.9) / -0.1 + 1) * 0.0001;
}

// One second of a tone at `omega` (radians per second), added from sample `offset` on.
void addTone(std::vector<double>& samples, std::size_t offset, double omega, double sr) {
  const auto length = static_cast<std::size_t>(sr);
  for (std::size_t i = 0; i < length && offset + i < samples.size(); ++i) {
    double t = static_cast<double>(i) / sr;
    samples[offset + i] += std::sin(t * omega) * envelope(t);
  }
}

// Clamps before scaling, since a value outside the 16-bit range must not reach the cast; -1
// becomes -32767.
std::int16_t toPCM16(double s) {
  if (s >= 1) return 32767;
  return static_cast<std::int16_t>(std::max(s, -1.0) * 32767);
}

class LittleEndianWriter {
 public:
  explicit LittleEndianWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void ascii(std::string_view text) {
    for (char c : text) out_.push_back(static_cast<std::uint8_t>(c));
  }
  void u16(std::uint16_t v) { bytes(v, 2); }
  void u32(std::uint32_t v) { bytes(v, 4); }

 private:
  void bytes(std::uint32_t v, int count) {
    // Lowest byte first: 44100 (0xAC44) is written as 44 AC 00 00.
    for (int i = 0; i < count; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t>& out_;
};
}  // namespace

std::vector<std::uint8_t> twoToneWAV(double sampleRate) {
  const double sr = sampleRate;
  // At 44100 Hz the product lands just under 50715 and is cut to 50714 samples; the second tone
  // ends at 5292 + 44100 = 49392, so it fits whole.
  std::vector<double> samples(static_cast<std::size_t>(1.15 * sr), 0.0);
  addTone(samples, 0, 8284.379827516284, sr);
  addTone(samples, static_cast<std::size_t>(0.12 * sr), 12412.432574333272, sr);

  const auto dataSize = static_cast<std::uint32_t>(2 * samples.size());
  std::vector<std::uint8_t> wav;
  wav.reserve(44 + dataSize);
  LittleEndianWriter out(wav);
  out.ascii("RIFF");
  // Counts everything after this field: the 44-byte header less its first 8 bytes, plus the data.
  out.u32(dataSize + 36);
  out.ascii("WAVEfmt ");
  out.u32(16);
  out.u16(1);  // PCM
  out.u16(1);  // mono
  out.u32(static_cast<std::uint32_t>(sr));
  out.u32(static_cast<std::uint32_t>(sr * 2));
  out.u16(2);
  out.u16(16);
  out.ascii("data");
  out.u32(dataSize);
  for (double s : samples) out.u16(static_cast<std::uint16_t>(toPCM16(s)));
  return wav;
}

}  // namespace tavi
