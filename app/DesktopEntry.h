#pragma once

// The desktop part (windows, web views, sound) is a module the launcher loads only when
// this process becomes the running instance.
namespace tavi {

using DesktopMain = int (*)(const char* program, int linkCount, const char* const* links);
inline constexpr const char* desktopEntryName = "taviDesktopMain";
inline constexpr const char* desktopModuleName = "libdaveviduz-desktop.so";

}  // namespace tavi
