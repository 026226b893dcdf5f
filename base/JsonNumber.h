#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace tavi {

// Numbers a page sends.

// The value when it is a finite number; none for any other value.
std::optional<double> finiteNumber(const nlohmann::json& value);
// Whole numbers towards zero, kept where an int holds them.
int truncatedInt(double value);

}  // namespace tavi
