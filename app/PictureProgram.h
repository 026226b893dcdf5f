#pragma once

// `PROGRAM --lecture-picture ...` is run by a program of its own, which the launcher starts in
// its place: drawing links GdkPixbuf, which the launcher stays without.
namespace tavi {

inline constexpr const char* pictureFlag = "--lecture-picture";
inline constexpr const char* pictureProgramName = "daveviduz-picture";

}  // namespace tavi
