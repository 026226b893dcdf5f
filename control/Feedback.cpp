#include "control/Feedback.h"

#include <sys/utsname.h>

#include <array>
#include <charconv>

#include "base/Edition.h"

namespace tavi {

namespace {

// Mail programs split the query on '&' and '=' and read '+' as a space, and a strict
// mailto reader also stops at '/' and '?'; so only these characters stay as they are.
bool keptInMailto(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~!$'()*,;:@").find(c) != std::string_view::npos;
}

// UTF-8 text byte by byte.
std::string percentEncode(std::string_view text) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    if (keptInMailto(c)) {
      out += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
  }
  return out;
}

std::string body(const std::string& version, const std::string& build, const std::string& os) {
  const std::string facts = " " + version + " (" + build + ") · Linux " + os;
  return loc("이런 점이 불편했어요, 이렇게 바뀌면 좋겠어요:\n\n\n\n---\n타비 타이머" + facts,
             "What got in your way, and what would you change?\n\n\n\n---\n" +
                 Edition::current().appName() + facts);
}

}  // namespace

std::string Feedback::to() { return Edition::current().supportEmail(); }

std::string Feedback::subject() {
  return loc("[타비 타이머] 개선 의견",
             std::string("[") + Edition::current().appName() + "] Feedback");
}

std::optional<std::string> Feedback::mailURL(const std::string& version, const std::string& build,
                                             const std::string& os) {
  // Every byte can be percent-encoded, so a link can always be made.
  return "mailto:" + percentEncode(to()) + "?subject=" + percentEncode(subject()) +
         "&body=" + percentEncode(body(version, build, os));
}

std::optional<std::string> Feedback::currentURL(const AppInfo& info) {
  utsname names{};
  const std::string release = uname(&names) == 0 ? names.release : "";
  return mailURL(info.info("CFBundleShortVersionString").value_or("?"),
                 info.info("CFBundleVersion").value_or("?"), osVersion(release));
}

std::string Feedback::osVersion(std::string_view release) {
  std::array<unsigned, 3> parts{};
  const char* p = release.data();
  const char* end = p + release.size();
  for (unsigned& part : parts) {
    auto [next, error] = std::from_chars(p, end, part);
    if (error != std::errc{} || next == end || *next != '.') break;
    p = next + 1;
  }
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

}  // namespace tavi
