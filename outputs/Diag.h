#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tavi::Diag {

// A line stops at this many bytes, its line feed counted: one message cannot flood the log.
constexpr std::size_t lineLimit = 4096;
// A file the next line would take past this size becomes debug.log.1, replacing the one before.
constexpr std::uintmax_t fileLimit = 4 << 20;

// <support directory>/debug.log, fixed at the first use in the process (the directory is
// created then).
const std::filesystem::path& url();

// Appends "<UTC time stamp> <message>\n" to debug.log. Never fails towards the caller.
void log(std::string_view message);

// The same line appended to `file`; a missing file is created with just this line. Control
// characters in the message are written as escapes ("\n", "\u001b"), so the message stays on its
// line; a message too long for `lineLimit` is cut at a character and ends in "…".
void logTo(const std::filesystem::path& file, std::string_view message);

// From now on every line this process writes holds "[hidden]" where a message has `secret`: a key
// the user may paste anywhere by mistake. Empty: nothing.
void conceal(std::string secret);

// A value a page sent, as a line shows it: compact JSON, so a text can neither break the line nor
// pass for the program's own words.
std::string json(const nlohmann::json& value);

// The name of a page's message: as it is when it is a plain word (letters, digits, "_", "-"),
// else as a JSON text.
std::string name(std::string_view name);

}  // namespace tavi::Diag
