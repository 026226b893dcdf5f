#pragma once

#include <string>
#include <string_view>

namespace tavi::ScriptLiteral {

// `text` as a single-quoted script string that reads back as the same text, also when it stands
// inside an HTML script element: quotes, backslashes, line breaks, controls and "<" are escaped.
std::string text(std::string_view text);

// The shortest decimal that reads back as `value`, with at least one fractional digit ("0.0",
// "12.5", "0.0000001"), never in exponent form. `value` is finite.
std::string decimal(double value);

}  // namespace tavi::ScriptLiteral
