#include "outputs/Diag.h"

#include <string>
#include <system_error>

#include "base/FileWrite.h"
#include "base/SupportPaths.h"
#include "timer/Clock.h"
#include "timer/Iso8601.h"

namespace tavi::Diag {

namespace {
std::filesystem::path resolveURL() {
  auto dir = supportDirectory();
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return dir / "debug.log";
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
  line += message;
  line += '\n';
  appendOrCreate(file, line);
}

}  // namespace tavi::Diag
