#include "remote/RemoteToken.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Base64.h"

namespace tavi::RemoteToken {

namespace {

constexpr std::size_t bytes = 32;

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

}  // namespace

std::string make() {
  std::array<std::uint8_t, bytes> data{};
  if (!fill(data)) return {};
  return Base64::encodeURL(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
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
