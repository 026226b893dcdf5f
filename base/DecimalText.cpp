/*
 * Parses decimal text strictly, checking the characters before any conversion.
 */
#include "base/DecimalText.h"

#include <algorithm>
#include <charconv>

namespace tavi {

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int64_t> strictInteger(std::string_view text) {
  // Only one sign comes off, so "+-5" leaves "-5" and fails the check below, as does a lone "-",
  // which leaves nothing.
  const auto digits = text.starts_with('+') || text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() || !std::ranges::all_of(digits, isAsciiDigit)) return std::nullopt;
  // from_chars reads a '-' itself but refuses a '+'.
  const auto number = text.starts_with('+') ? digits : text;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The text is known to be digits by now, so the error left is a value out of range.
  if (error != std::errc{}) return std::nullopt;
  return value;
}

std::optional<int> digitsValue(std::string_view digits) {
  if (digits.empty() || !std::ranges::all_of(digits, isAsciiDigit)) return std::nullopt;
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace tavi
