#pragma once

#include <filesystem>
#include <string_view>

namespace tavi::Diag {

// <support directory>/debug.log, fixed at the first use in the process (the directory is
// created then).
const std::filesystem::path& url();

// Appends "<UTC time stamp> <message>\n" to debug.log. Never fails towards the caller.
void log(std::string_view message);

// The same line appended to `file`; a missing file is created with just this line.
void logTo(const std::filesystem::path& file, std::string_view message);

}  // namespace tavi::Diag
