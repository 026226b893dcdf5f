#pragma once

#include <filesystem>
#include <string_view>

namespace tavi {

// Writes the whole file through a temporary file and a rename, so a reader never sees
// half of it. Returns false on any failure; the old file is then unchanged.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Appends to the file, creating it when missing; programs appending at once each keep their bytes.
// A path that cannot be opened for writing is left untouched and the bytes are dropped.
void appendOrCreate(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tavi
