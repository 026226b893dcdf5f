/*
 * Picks the host of each outside service, joins host and path into a URL, and percent-encodes text
 * for a query. The loopback test serves twice: it decides whether the host from the environment is
 * accepted and whether a URL goes without TLS. The environment is read at each call, so nothing is
 * kept between calls.
 */
#include "base/WebAddress.h"

#include <cstdlib>

#include "BuildConfig.h"

namespace tavi::WebAddress {

namespace {

bool isUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The test server, honoured only on loopback: also an installed application under test must not
// reach the real services.
std::string hostOr(const char* builtIn) {
  const char* test = std::getenv("TAVI_TEST_WEB_HOST");
  return test && isLoopback(test) ? test : builtIn;
}

}  // namespace

std::string youTubeHost() { return hostOr(build::youTubeHost); }
std::string oEmbedHost() { return hostOr(build::youTubeOEmbedHost); }
std::string accountsHost() { return hostOr(build::googleAccountsHost); }

std::string url(std::string_view host, std::string_view path) {
  return (isLoopback(host) ? "http://" : "https://") + std::string(host) + std::string(path);
}

std::string queryValue(std::string_view text) {
  static constexpr std::string_view hexDigits = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (char c : text) {
    if (isUnreserved(c)) {
      encoded += c;
      continue;
    }
    // Unsigned before the shift: a negative char would give a negative index into the digits. Byte
    // 0x20, a space, gives "%20".
    auto byte = static_cast<unsigned char>(c);
    encoded += {'%', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
  }
  return encoded;
}

bool isLoopback(std::string_view host) {
  // Drops the port: "localhost:8080" gives "localhost", "[::1]:8080" gives "[::1]". Without a
  // closing bracket, npos + 1 wraps to 0 and the name is empty, which matches nothing.
  auto name = host.starts_with('[') ? host.substr(0, host.find(']') + 1) : host.substr(0, host.find(':'));
  return name == "127.0.0.1" || name == "[::1]" || name == "localhost";
}

}  // namespace tavi::WebAddress
