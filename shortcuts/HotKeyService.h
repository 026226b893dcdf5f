#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tavi {

// The desktop-wide key service: claims Control+Alt combinations (plus Shift when asked)
// for this process and reports their presses.
class HotKeyService {
 public:
  virtual ~HotKeyService() = default;

  // Claims Control+Alt(+Shift) on the key with X keycode `code`; false when the desktop
  // refuses, e.g. because another program holds the combination. Presses arrive as `id`.
  virtual bool registerHotKey(int code, bool shift, int id) = 0;
  // Releases the combination claimed under `id`.
  virtual void unregisterHotKey(int id) = 0;

  // Called on the main thread with the id of a pressed combination.
  std::function<void(int id)> onPress;
  // A desktop that settles the combinations itself tells later, and again whenever the teacher
  // changes them there, what it gave `id`: the trigger in its own words, or none when it refused.
  std::function<void(int id, std::optional<std::string> trigger)> onAssigned;
};

}  // namespace tavi
