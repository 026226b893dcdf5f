/*
 * Checks numbers from JSON values and narrows doubles to int.
 */
#include "base/JsonNumber.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

namespace tavi {

std::optional<double> finiteNumber(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

int truncatedInt(double value) {
  // Clamped before the cast, which is undefined outside int's range: -2.7 gives -2 and 1e12 gives
  // INT_MAX.
  return static_cast<int>(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

}  // namespace tavi
