/*
 * Chooses the host of each web service and builds URLs and query values for it. isLoopback()
 * decides twice: whether the test host from the environment replaces the built-in one, and whether
 * url() uses plain http. The environment is read again at each call.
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

// Decimal digits only: anything after them ("@", "/", "#") would change the host of a URL.
bool isPort(std::string_view digits) {
  // Five digits at most keep the sum within int: 99999 fits and then fails the range check.
  // Refusing a leading zero also rules out port 0.
  if (digits.empty() || digits.size() > 5 || digits.front() == '0') return false;
  int port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port <= 65535;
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
    // Where char is signed, a UTF-8 byte would shift to a negative index without this cast. "é" is
    // the bytes C3 A9 and becomes "%C3%A9".
    auto byte = static_cast<unsigned char>(c);
    encoded += {'%', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
  }
  return encoded;
}

bool isLoopback(std::string_view host) {
  for (std::string_view name : {"127.0.0.1", "[::1]", "localhost"}) {
    if (!host.starts_with(name)) continue;
    const auto rest = host.substr(name.size());
    // The remainder decides: "localhost:8080" passes, while "localhostile" and "localhost:" do
    // not.
    return rest.empty() || (rest.front() == ':' && isPort(rest.substr(1)));
  }
  return false;
}

}  // namespace tavi::WebAddress
