#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavi::ScriptLiteral {

// `text` as a single-quoted script string that reads back as the same text, also when it stands
// inside an HTML script element: quotes, backslashes, line breaks, controls and "<" are escaped.
std::string text(std::string_view text);

// The shortest decimal that reads back as `value`, with at least one fractional digit ("0.0",
// "12.5", "0.0000001"), never in exponent form. `value` is finite.
std::string decimal(double value);

// `value` as compact JSON, which a script reads as the same value; nothing when a text in it is not
// valid UTF-8.
std::optional<std::string> json(const nlohmann::json& value);

}  // namespace tavi::ScriptLiteral
