#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavi {

// The user's settings: keys as written ("music.on", "pos." + display key, ...) with JSON values.
// Typed reads give nothing for an absent key or a value of another type.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  virtual std::optional<nlohmann::json> value(std::string_view key) const = 0;
  virtual void set(std::string_view key, nlohmann::json value) = 0;
  virtual void remove(std::string_view key) = 0;

  std::optional<bool> boolean(std::string_view key) const;
  // Whole numbers only; 60 and 60.0 read as 60, 60.5 as nothing.
  std::optional<std::int64_t> integer(std::string_view key) const;
  std::optional<double> number(std::string_view key) const;
  std::optional<std::string> string(std::string_view key) const;
};

}  // namespace tavi
