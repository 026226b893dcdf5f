#pragma once

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "shortcuts/HotKeyService.h"

namespace tavi::test {

// Registrations succeed unless the combination is `taken`; the test presses what is held.
class FakeHotKeyService final : public HotKeyService {
 public:
  bool registerHotKey(int code, bool shift, int id) override {
    registrations.emplace_back(code, shift, id);
    if (taken.count({code, shift})) return false;
    held.insert(id);
    return true;
  }
  void unregisterHotKey(int id) override {
    unregistered.push_back(id);
    held.erase(id);
  }
  void press(int id) const {
    if (onPress) onPress(id);
  }
  // The desktop's later word on `id`, as a portal gives it.
  void assign(int id, std::optional<std::string> trigger) const {
    if (onAssigned) onAssigned(id, std::move(trigger));
  }

  std::set<std::pair<int, bool>> taken;
  std::vector<std::tuple<int, bool, int>> registrations;
  std::vector<int> unregistered;
  std::set<int> held;
};

}  // namespace tavi::test
