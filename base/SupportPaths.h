#pragma once

#include <filesystem>

namespace tavi {

// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path userDataDirectory();
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path userConfigDirectory();
// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path userCacheDirectory();
// The edition's support folder under the data directory: the logs live here.
std::filesystem::path supportDirectory();
// The edition's folder under the cache directory: what may be thrown away at any time.
std::filesystem::path cacheDirectory();
// The settings file of the edition under the config directory.
std::filesystem::path settingsFile();

// Creates `dir` and every missing folder above it 0700, as the XDG base directory rules ask: the
// logs and the sign-in cookies are the user's alone. A folder already there keeps its mode.
// Returns whether `dir` is a folder now.
bool createPrivateDirectories(const std::filesystem::path& dir);

}  // namespace tavi
