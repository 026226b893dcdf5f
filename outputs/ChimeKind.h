#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tavi {

// The end sound the teacher chose.
enum class ChimeKind { glass, tink, twoTone };

// Every case, in the order the menus list them.
inline constexpr std::array<ChimeKind, 3> chimeKindAllCases = {ChimeKind::glass, ChimeKind::tink,
                                                               ChimeKind::twoTone};

std::string_view rawValue(ChimeKind kind);
std::optional<ChimeKind> chimeKindFromRaw(std::string_view raw);

// The menu text of the sound.
std::string title(ChimeKind kind);

}  // namespace tavi
