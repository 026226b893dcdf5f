/*
 * Writes time-stamped, single-line messages to a log file kept within a size limit. logTo() first
 * replaces the secrets given to conceal(), then escapes control characters and cuts the text, and
 * appends the line last. The list of secrets is shared by all threads under one lock, and
 * conceal() has no effect on lines already written.
 */
#include "outputs/Diag.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/FileWrite.h"
#include "base/SupportPaths.h"
#include "timer/Clock.h"
#include "timer/Iso8601.h"

namespace tavi::Diag {

namespace {

constexpr std::string_view cutMark = "…";
constexpr std::string_view hiddenMark = "[hidden]";

std::mutex secretsLock;
std::vector<std::string>& secrets() {
  static std::vector<std::string> kept;
  return kept;
}

// `message` with every secret in it replaced by the mark.
std::string withoutSecrets(std::string_view message) {
  std::string out(message);
  const std::lock_guard lock(secretsLock);
  // The search resumes behind the inserted mark; a secret such as "hid" would otherwise be found
  // inside "[hidden]" again and again without end.
  for (const auto& secret : secrets())
    for (auto at = out.find(secret); at != std::string::npos; at = out.find(secret, at + hiddenMark.size()))
      out.replace(at, secret.size(), hiddenMark);
  return out;
}

std::filesystem::path resolveURL() {
  auto dir = supportDirectory();
  createPrivateDirectories(dir);
  return dir / "debug.log";
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void appendEscaped(std::string& out, unsigned char c) {
  switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: {
      // Holds the backslash, "u", four hex digits and the final zero byte.
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    }
  }
}

// The message with its control characters escaped, in at most `room` bytes: cut between two
// characters, with the mark, when it is longer.
std::string oneLine(std::string_view message, std::size_t room) {
  std::string out;
  // The last length that still leaves room for the mark's 3 bytes. With a room of 10 and twelve
  // letters, it stops at 7; the eleventh letter overflows, and 7 + 3 fills the 10.
  std::size_t fitsWithMark = 0;
  for (std::size_t at = 0; at < message.size();) {
    const auto c = static_cast<unsigned char>(message[at]);
    std::size_t next = at + 1;
    if (isControl(c)) {
      appendEscaped(out, c);
    } else {
      while (next < message.size() && isContinuation(static_cast<unsigned char>(message[next]))) ++next;
      out.append(message.substr(at, next - at));
    }
    at = next;
    if (out.size() + cutMark.size() <= room) fitsWithMark = out.size();
    if (out.size() > room) {
      out.resize(fitsWithMark);
      return out += cutMark;
    }
  }
  return out;
}

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

const std::filesystem::path& url() {
  static const std::filesystem::path path = resolveURL();
  return path;
}

void log(std::string_view message) { logTo(url(), message); }

void logTo(const std::filesystem::path& file, std::string_view message) {
  // The wall clock, not the timer's clock: a sped-up test run still logs real times.
  std::string line = iso8601UTC(wallClockNow());
  line += ' ';
  // Secrets go before the cut, since one cut in half would no longer match. The 1 is kept for the
  // line feed.
  line += oneLine(withoutSecrets(message), lineLimit - line.size() - 1);
  line += '\n';
  appendRotating(file, line, fileLimit);
}

void conceal(std::string secret) {
  if (secret.empty()) return;
  const std::lock_guard lock(secretsLock);
  secrets().push_back(std::move(secret));
}

std::string json(const nlohmann::json& value) {
  // With the replace handler, invalid UTF-8 becomes replacement characters; the default one would
  // throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string name(std::string_view name) {
  if (!name.empty() && std::ranges::all_of(name, isWordChar)) return std::string(name);
  return json(nlohmann::json(std::string(name)));
}

}  // namespace tavi::Diag
