#pragma once

namespace tavi {

// The steps of a drag or a volume slide.
enum class DragPhase { began, moved, ended };

}  // namespace tavi
