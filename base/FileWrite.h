#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tavi {

// New files get mode 0666 less the umask, as open(2) makes them: the user's umask decides who
// else may read them.

// Writes the whole file through a temporary file and a rename, so a reader never sees
// half of it. Returns false on any failure; the old file is then unchanged.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Appends to the file, creating it when missing; programs appending at once each keep their bytes.
// A path that cannot be opened for writing without waiting, or that is not a regular file (a
// folder, a FIFO, a device), is left untouched and the bytes are dropped.
void appendOrCreate(const std::filesystem::path& path, std::string_view bytes);

// The same, but a file the bytes would take past `limit` first becomes "<path>.1" (replacing the
// one before) and the bytes start a new file: the two files together stay within twice the limit.
// When the file cannot be moved aside, the bytes are dropped.
void appendRotating(const std::filesystem::path& path, std::string_view bytes, std::uintmax_t limit);

// Makes an empty file that only the user may read and write, or takes the access of others away
// from the regular file there. Returns whether a regular file only the user can reach is there now.
bool makePrivateFile(const std::filesystem::path& path);

}  // namespace tavi
