#include "capsule/SkinRect.h"

#include <algorithm>
#include <cmath>

namespace tavi {

namespace {
// Room above and below the pill, so a press just off the thin slider still takes it.
constexpr double pillSlack = 4;
// A press further left than this starts on the slider's icon, not on the track.
constexpr double iconReach = 8;
}  // namespace

bool VolumeZone::contains(double x, double y) const {
  if (pill.width <= 0) return false;
  const Rect grown{pill.x, pill.y - pillSlack, pill.width, pill.height + 2 * pillSlack};
  return grown.contains({x, y});
}

std::optional<int> VolumeZone::value(double x, bool pressing) const {
  if (trackW <= 0) return std::nullopt;
  if (pressing && x < trackX - iconReach) return std::nullopt;
  const double t = (x - trackX) / trackW;
  if (t >= 1) return 100;
  return static_cast<int>(std::round(std::max(t, 0.0) * 100));
}

}  // namespace tavi
