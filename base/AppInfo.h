#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavi {

// The installed information file of the running edition (keys as in an Info.plist:
// TaviEdition, CFBundleDisplayName, CFBundleIdentifier, CFBundleShortVersionString, ...).
// A run from the build tree has none, and so no bundle identifier.
class AppInfo {
 public:
  AppInfo() = default;
  explicit AppInfo(nlohmann::json values);

  // Reads <dir>/info.json; a missing or unreadable file gives no values (the folder still
  // holds the resources when it exists).
  static AppInfo fromDirectory(const std::filesystem::path& dir);
  // The installed folder of the edition that `programName` starts:
  // <folder of the executable>/../share/<bundle identifier>.
  static std::filesystem::path installedDirectory(std::string_view programName);
  // The same under an installation prefix: <prefix>/share/<bundle identifier>.
  static std::filesystem::path installedDirectory(std::string_view programName, const std::filesystem::path& prefix);

  // The information of this process; empty until setMain is called at start-up.
  static const AppInfo& main();
  static void setMain(AppInfo info);

  // Text values only: a missing key or a value of another type is absent.
  std::optional<std::string> info(std::string_view key) const;
  std::optional<std::string> bundleIdentifier() const { return info("CFBundleIdentifier"); }
  // Where the resources live; empty when the folder does not exist.
  const std::filesystem::path& directory() const { return directory_; }
  // The share/icons folder beside the resources: the installed prefix's, or the build tree's, where
  // the build copies the icons. None where it does not exist.
  std::optional<std::string> iconFolder() const;

 private:
  nlohmann::json values_ = nlohmann::json::object();
  std::filesystem::path directory_;
};

}  // namespace tavi
