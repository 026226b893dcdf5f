/*
 * Turns bytes into Base64 text; both public functions share one encoder and differ only in
 * alphabet and padding.
 */
#include "base/Base64.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tavi::Base64 {

namespace {

constexpr std::string_view standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view urlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encoded(std::string_view bytes, std::string_view alphabet, bool padded) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    // The group is always 24 bits, with missing bytes counted as zero: the single byte "M" gives
    // 0x4D0000, so the indexes 19 and 16 make "TQ", followed by "==" when padded.
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // n bytes make n + 1 letters; the rest of the quantum is padding.
    for (std::size_t k = 0; k <= count; ++k) out += alphabet[group >> (18 - 6 * k) & 0x3f];
    // A full group has a count of 3 and appends nothing.
    if (padded) out.append(3 - count, '=');
  }
  return out;
}

}  // namespace

std::string encode(std::string_view bytes) { return encoded(bytes, standard, true); }

std::string encodeURL(std::string_view bytes) { return encoded(bytes, urlSafe, false); }

}  // namespace tavi::Base64
