#pragma once

#include <string>

namespace tavi {

// The cursors over the capsule: an open hand where it can be dragged, a pointing hand where a
// click does something.
enum class CursorKind { grab, pointer };

// The cursor's name in the desktop's cursor theme.
inline std::string rawValue(CursorKind kind) { return kind == CursorKind::grab ? "grab" : "pointer"; }

}  // namespace tavi
