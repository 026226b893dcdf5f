#pragma once

#include <string>
#include <string_view>

namespace tavi {

// UTF-8 text without the Unicode white space (spaces of every width, no-break spaces, line
// breaks) at either end. Text that is not UTF-8 is trimmed of what reads as white space in it.
std::string trimmedWhiteSpace(std::string_view utf8);

}  // namespace tavi
