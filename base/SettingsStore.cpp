/*
 * Typed reads built on the virtual value(), so a store supplies only raw JSON. The type is tested
 * before get(), which would otherwise throw on a mismatch.
 */
#include "base/SettingsStore.h"

#include <cmath>

namespace tavi {

std::optional<bool> SettingsStore::boolean(std::string_view key) const {
  auto v = value(key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<std::int64_t> SettingsStore::integer(std::string_view key) const {
  auto v = value(key);
  if (!v || !v->is_number()) return std::nullopt;
  if (v->is_number_integer()) {
    // Larger unsigned values would come out negative from the conversion below.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX) return std::nullopt;
    return v->get<std::int64_t>();
  }
  double d = v->get<double>();
  // 2^63 is the first double outside the range.
  if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2233720368547758e18 ||
      d >= 9.2233720368547758e18)
    return std::nullopt;
  // Casting a double outside the range is undefined, hence the checks first; -2^63 is exact and
  // passes.
  return static_cast<std::int64_t>(d);
}

std::optional<double> SettingsStore::number(std::string_view key) const {
  auto v = value(key);
  if (!v || !v->is_number()) return std::nullopt;
  // Integers convert too: 60 reads as 60.0.
  return v->get<double>();
}

std::optional<std::string> SettingsStore::string(std::string_view key) const {
  auto v = value(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

}  // namespace tavi
