/*
 * Builds paths from the environment and, for the program's own folders, the edition's folder name.
 * Nothing is created or looked up on disk. The variables are read on each call, but the edition
 * stays as first decided.
 */
#include "base/SupportPaths.h"

#include <cstdlib>

#include "base/Edition.h"

namespace tavi {

namespace {
// Relative values are invalid by the XDG base directory rules and are ignored.
std::filesystem::path xdgDirectory(const char* variable, const char* fallbackUnderHome) {
  // An unset, empty or relative value fails here and the home folder is used.
  if (const char* v = std::getenv(variable); v && v[0] == '/') return v;
  const char* home = std::getenv("HOME");
  // Without a usable HOME, ".config" becomes "/.config".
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

}  // namespace tavi
