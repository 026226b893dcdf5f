/*
 * Holds the settings in memory and mirrors them to the file. The constructor loads once and later
 * reads never go back to the disk, so an edit made to the file meanwhile is not seen and the next
 * save replaces it. A set always saves, a remove only when the key existed.
 */
#include "base/JsonSettingsStore.h"

#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/FileWrite.h"

namespace tavi {

JsonSettingsStore::JsonSettingsStore(std::filesystem::path file) : file_(std::move(file)) {
  load();
}

void JsonSettingsStore::load() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  // With exceptions off, broken JSON gives a discarded value that is no object, so it ends in
  // keepAside() just as a valid but unsuitable [1] does.
  auto parsed = in ? nlohmann::json::parse(text.str(), nullptr, false) : nlohmann::json();
  if (in && parsed.is_object()) {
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
  // The temporary file is made beside the target, so the folder has to exist before the write.
  std::filesystem::create_directories(file_.parent_path(), ec);
  // Invalid UTF-8 in a value must not throw out of a setter; replace it.
  writeFileAtomically(file_, values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace tavi
