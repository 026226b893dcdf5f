/*
 * Builds the user's data, config and cache paths from the environment and adds the edition's
 * folder name to them. Nothing is cached and asking for a path creates nothing; a caller that
 * writes there makes the folder first, for instance with createPrivateDirectories().
 */
#include "base/SupportPaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "base/Edition.h"

namespace tavi {

namespace {
// Relative values are invalid by the XDG base directory rules and are ignored.
std::filesystem::path xdgDirectory(const char* variable, const char* fallbackUnderHome) {
  if (const char* v = std::getenv(variable); v && v[0] == '/') return v;
  const char* home = std::getenv("HOME");
  // Without a usable HOME the base is the root, giving "/.cache" for the cache.
  return std::filesystem::path(home && home[0] ? home : "/") / fallbackUnderHome;
}
}  // namespace

std::filesystem::path userDataDirectory() { return xdgDirectory("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path userConfigDirectory() { return xdgDirectory("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path userCacheDirectory() { return xdgDirectory("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path supportDirectory() {
  return userDataDirectory() / Edition::current().supportFolder();
}

std::filesystem::path cacheDirectory() { return userCacheDirectory() / Edition::current().supportFolder(); }

std::filesystem::path settingsFile() {
  return userConfigDirectory() / Edition::current().supportFolder() / "settings.json";
}

bool createPrivateDirectories(const std::filesystem::path& dir) {
  std::error_code error;
  if (std::filesystem::is_directory(dir, error)) return true;
  const auto parent = dir.parent_path();
  // Climbs to the nearest existing folder, then creates downwards on the way back; an empty parent
  // or the root ends the climb.
  if (!parent.empty() && parent != dir && !createPrivateDirectories(parent)) return false;
  // EEXIST may mean that another process made the folder since the check above, or that a plain
  // file has the name; only the folder counts as success.
  return ::mkdir(dir.c_str(), 0700) == 0 || (errno == EEXIST && std::filesystem::is_directory(dir, error));
}

}  // namespace tavi
