/*
 * Derives the edition's resource directory from the program name and the executable's location,
 * reads info.json there and keeps the result as one process-wide value. Until setMain is called,
 * main() refers to an empty info.
 */
#include "base/AppInfo.h"

#include <fstream>
#include <system_error>

#include "BuildConfig.h"

namespace tavi {

namespace {
AppInfo& mainInfo() {
  static AppInfo info;
  return info;
}
}  // namespace

AppInfo::AppInfo(nlohmann::json values) {
  if (values.is_object()) values_ = std::move(values);
}

AppInfo AppInfo::fromDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return {};
  // The build tree has the resources but no information file.
  std::ifstream in(dir / "info.json");
  // Malformed JSON yields a discarded value instead of throwing; the constructor drops it as a
  // non-object, and the directory is still set.
  AppInfo info(in ? nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false) : nlohmann::json());
  info.directory_ = dir;
  return info;
}

std::filesystem::path AppInfo::installedDirectory(std::string_view programName) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // Two levels up, so /usr/bin/program gives /usr and the result lies in /usr/share.
  return installedDirectory(programName, exe.parent_path().parent_path());
}

std::filesystem::path AppInfo::installedDirectory(std::string_view programName, const std::filesystem::path& prefix) {
  // An unknown or empty name gets krBundleId.
  std::string_view id = programName == build::globalProgram ? build::globalBundleId
                                                            : build::krBundleId;
  return prefix / "share" / std::string(id);
}

const AppInfo& AppInfo::main() { return mainInfo(); }

void AppInfo::setMain(AppInfo info) { mainInfo() = std::move(info); }

std::optional<std::string> AppInfo::iconFolder() const {
  if (directory_.empty()) return std::nullopt;
  // The directory is share/<id>, so this is share/icons beside it.
  const auto icons = directory_.parent_path() / "icons";
  std::error_code error;
  if (!std::filesystem::is_directory(icons, error)) return std::nullopt;
  return icons.string();
}

std::optional<std::string> AppInfo::info(std::string_view key) const {
  auto it = values_.find(key);
  // A value of another type counts as absent.
  if (it == values_.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace tavi
