#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavi {

// Whole numbers written in decimal.

// An optional single sign ("+" or "-"), then ASCII digits and nothing else; none for any other
// text, or a value beyond 64 bits.
std::optional<std::int64_t> strictInteger(std::string_view text);

}  // namespace tavi
