#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace tavi::test {

// The phone page's three files, small, as RemotePages reads them from our folder.
inline constexpr const char* remoteIndex = "<!doctype html><html lang=\"{{lang}}\"><script src=\"remote.js\"></script>";
inline constexpr const char* remoteScript = "tavi();";
inline constexpr const char* remoteStyle = "body{margin:0}";

inline void writeRemotePages(const std::filesystem::path& folder) {
  for (auto [name, text] : {std::pair{"index.html", remoteIndex}, {"remote.js", remoteScript}, {"remote.css", remoteStyle}})
    std::ofstream(folder / name) << text;
}

}  // namespace tavi::test
