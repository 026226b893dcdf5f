/*
 * Turns C++ values into pieces of script source: a quoted string, a plain decimal number or
 * compact JSON. The functions share no state, and only the JSON one can report failure.
 */
#include "web/ScriptLiteral.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace tavi::ScriptLiteral {

namespace {

std::string hexEscape(unsigned char byte) {
  std::array<char, 5> out{};
  // Backslash, x, two digits and the closing NUL fill the five places exactly: byte 0x3C gives
  // \x3C.
  std::snprintf(out.data(), out.size(), "\\x%02X", byte);
  return out.data();
}

}  // namespace

std::string text(std::string_view text) {
  // Line and paragraph separators (U+2028, U+2029) end a line inside older parsers' strings.
  constexpr std::string_view lineSeparator = "\xE2\x80\xA8", paragraphSeparator = "\xE2\x80\xA9";
  std::string out = "'";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    const auto byte = static_cast<unsigned char>(text[i]);
    if (rest.starts_with(lineSeparator) || rest.starts_with(paragraphSeparator)) {
      out += rest.starts_with(lineSeparator) ? "\\u2028" : "\\u2029";
      // Moves on by two; the loop's own step adds the third byte of the separator.
      i += lineSeparator.size() - 1;
    } else if (byte == '\'' || byte == '\\') {
      out += '\\';
      out += text[i];
    } else if (byte < 0x20 || byte == 0x7F || byte == '<') {
      out += hexEscape(byte);
    } else {
      out += text[i];
    }
  }
  return out + "'";
}

std::string decimal(double value) {
  // Fixed notation of the shortest round trip: at most 309 integer digits or 325 fraction digits.
  std::array<char, 400> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  std::string out(buffer.data(), result.ptr);
  // Whole numbers come out without a point, so 12 turns from "12" into "12.0", while "12.5" stays
  // as it is.
  if (out.find_first_not_of("-0123456789") == std::string::npos) out += ".0";
  return out;
}

std::optional<std::string> json(const nlohmann::json& value) {
  try {
    // The strict handler throws on invalid UTF-8, which becomes the empty result below.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace tavi::ScriptLiteral
