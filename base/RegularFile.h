#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tavi {

// Opens `path` as open(2) would with `flags` and `mode`, but never waits: a FIFO, a device or a
// socket found there is closed again at once and refused. A symbolic link is followed. Returns
// the descriptor (close-on-exec), or -1.
int openRegularFile(const std::filesystem::path& path, int flags, mode_t mode = 0);

// The whole of the regular file at `path`, opened so; none when it cannot be read or holds more
// than `maxBytes`.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace tavi
