/*
 * Builds a whole WAV file in memory from nested RIFF chunks and writes it in one go. Samples,
 * format fields and the optional title become little-endian bytes, get wrapped by the chunk
 * helper, and the outermost chunk comes last because its size covers everything inside it.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

namespace tavi::test {

namespace sinewav {
inline std::string littleEndian(std::uint32_t value, int bytes) {
  std::string out;
  // The lowest byte goes first: 44100 is 0xAC44, so two bytes give 44 AC.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  return out;
}

inline std::string chunk(const std::string& id, const std::string& body) {
  std::string out = id;
  out.append(littleEndian(static_cast<std::uint32_t>(body.size()), 4)).append(body);
  // The stored size leaves out this padding: the title "ab" with its NUL has size 3 and is
  // followed by one zero byte, which keeps the next chunk at an even offset.
  if (body.size() % 2) out.push_back('\0');
  return out;
}
}  // namespace sinewav

// Writes a 16-bit stereo PCM WAV file holding a sine of `amplitude` (full scale = 1) on both
// channels, with `title` in an INFO list ahead of the data when given.
inline void writeSineWAV(const std::filesystem::path& file, double seconds, double frequency, double amplitude = 0.5,
                         const std::string& title = "", int rate = 44100) {
  using sinewav::chunk;
  using sinewav::littleEndian;
  const auto frames = static_cast<std::uint32_t>(seconds * rate);
  std::string data;
  data.reserve(frames * 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    // Going through int16_t keeps the two's complement bits of negative samples: -1 is written as
    // FF FF.
    const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(
        std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * frequency * i / rate))));
    data.append(littleEndian(value, 2)).append(littleEndian(value, 2));
  }
  const std::string format = littleEndian(1, 2) + littleEndian(2, 2) + littleEndian(rate, 4) +
                             littleEndian(rate * 4, 4) + littleEndian(4, 2) + littleEndian(16, 2);
  std::string body = "WAVE" + chunk("fmt ", format);
  if (!title.empty()) body.append(chunk("LIST", std::string("INFO").append(chunk("INAM", title + std::string(1, '\0')))));
  body.append(chunk("data", data));
  std::ofstream(file, std::ios::binary) << chunk("RIFF", body);
}

}  // namespace tavi::test
