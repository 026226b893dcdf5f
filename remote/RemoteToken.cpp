#include "remote/RemoteToken.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace tavi::RemoteToken {

namespace {

constexpr std::size_t bytes = 32;
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Fills `out` from the kernel's random source; false when it fails for good.
bool fill(std::array<std::uint8_t, bytes>& out) {
  std::size_t have = 0;
  while (have < out.size()) {
    const ssize_t got = ::getrandom(out.data() + have, out.size() - have, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    have += static_cast<std::size_t>(got);
  }
  return true;
}

std::string base64url(const std::array<std::uint8_t, bytes>& data) {
  std::string text;
  std::uint32_t bits = 0;
  int held = 0;
  for (const std::uint8_t byte : data) {
    bits = (bits << 8) | byte;
    held += 8;
    for (; held >= 6; held -= 6) text += alphabet[(bits >> (held - 6)) & 0x3f];
  }
  if (held > 0) text += alphabet[(bits << (6 - held)) & 0x3f];
  return text;
}

}  // namespace

std::string make() {
  std::array<std::uint8_t, bytes> data{};
  if (!fill(data)) return {};
  return base64url(data);
}

bool same(std::string_view given, std::string_view token) {
  if (token.empty()) return given.empty();
  // Every byte of `given` is looked at, whether or not an earlier one differed.
  std::size_t differ = given.size() ^ token.size();
  for (std::size_t i = 0; i < given.size(); ++i)
    differ |= static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(token[i % token.size()]);
  return differ == 0;
}

}  // namespace tavi::RemoteToken
