#pragma once

#include <sys/types.h>

#include <filesystem>

namespace tavi {

// Opens `path` as open(2) would with `flags` and `mode`, but never waits: a FIFO, a device or a
// socket found there is closed again at once and refused. A symbolic link is followed. Returns
// the descriptor (close-on-exec), or -1.
int openRegularFile(const std::filesystem::path& path, int flags, mode_t mode = 0);

}  // namespace tavi
