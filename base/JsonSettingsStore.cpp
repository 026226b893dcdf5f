#include "base/JsonSettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <system_error>

#include "base/FileWrite.h"

namespace tavi {

JsonSettingsStore::JsonSettingsStore(std::filesystem::path file) : file_(std::move(file)) {
  load();
}

namespace {

// Far beyond what the program writes; a deeper or larger file is damage, and would cost
// memory and stack out of all proportion on every save.
constexpr int maxDepth = 64;
constexpr std::size_t maxBytes = 1 << 20;

enum class Read { absent, text, refused };

// The file's text, read without blocking on a FIFO or a device: only a regular file of
// reasonable size is read.
Read readSettingsText(const std::filesystem::path& file, std::string& text) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? Read::absent : Read::refused;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= maxBytes;
  // The size may change while it is read; never read more than the limit and one byte.
  char buffer[16384];
  while (ok) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    ok = text.size() <= maxBytes;
  }
  ::close(fd);
  return ok ? Read::text : Read::refused;
}

// An object nested no deeper than `maxDepth` levels; anything else reads as nothing.
nlohmann::json parseSettings(const std::string& text) {
  bool tooDeep = false;
  auto parsed = nlohmann::json::parse(
      text,
      [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // A container opened at depth d is the (d + 1)th level.
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        tooDeep = tooDeep || (opens && depth >= maxDepth);
        return !tooDeep;
      },
      false);
  return tooDeep || !parsed.is_object() ? nlohmann::json() : parsed;
}

}  // namespace

void JsonSettingsStore::load() {
  std::string text;
  const Read read = readSettingsText(file_, text);
  if (read == Read::absent) return;
  auto parsed = read == Read::text ? parseSettings(text) : nlohmann::json();
  if (parsed.is_object()) {
    values_ = std::move(parsed);
    return;
  }
  keepAside();
}

void JsonSettingsStore::keepAside() const {
  char stamp[32];
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  std::error_code ec;
  std::filesystem::rename(file_, file_.string() + ".damaged-" + stamp, ec);
}

std::optional<nlohmann::json> JsonSettingsStore::value(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

void JsonSettingsStore::set(std::string_view key, nlohmann::json value) {
  values_[std::string(key)] = std::move(value);
  save();
}

void JsonSettingsStore::remove(std::string_view key) {
  if (values_.erase(std::string(key)) > 0) save();
}

void JsonSettingsStore::save() const {
  if (file_.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  // Invalid UTF-8 in a value must not throw out of a setter; replace it.
  writeFileAtomically(file_, values_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace tavi
