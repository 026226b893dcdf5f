#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavi {

// Whole numbers written in decimal.

// An optional single sign ("+" or "-"), then ASCII digits and nothing else; none for any other
// text, or a value beyond 64 bits.
std::optional<std::int64_t> strictInteger(std::string_view text);
// A fixed field of a few ASCII digits, such as the month in "2026-03-04"; none when it is empty
// or any of it is not a digit.
std::optional<int> digitsValue(std::string_view digits);

}  // namespace tavi
