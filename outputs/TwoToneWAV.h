#pragma once

#include <cstdint>
#include <vector>

namespace tavi {

// The two-tone end chime (1318.5 Hz, then 1975.5 Hz 0.12 s later) as a complete mono 16-bit
// PCM WAV file: 101472 bytes at 44100 Hz.
std::vector<std::uint8_t> twoToneWAV(double sampleRate = 44100);

}  // namespace tavi
