#pragma once

#include <filesystem>

#include "base/SettingsStore.h"

namespace tavi {

// Settings kept in one JSON object file, rewritten atomically on every change.
// A file that cannot be read or parsed, that is no regular file (a FIFO is never waited on),
// larger than 1 MB or nested deeper than 64 levels reads as empty and is moved aside
// ("settings.json.damaged-<time>") so the next write does not destroy it.
// Without a path the store lives in memory only.
class JsonSettingsStore final : public SettingsStore {
 public:
  JsonSettingsStore() = default;
  explicit JsonSettingsStore(std::filesystem::path file);

  std::optional<nlohmann::json> value(std::string_view key) const override;
  void set(std::string_view key, nlohmann::json value) override;
  void remove(std::string_view key) override;

  const std::filesystem::path& file() const { return file_; }

 private:
  void load();
  void keepAside() const;
  void save() const;

  std::filesystem::path file_;
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace tavi
