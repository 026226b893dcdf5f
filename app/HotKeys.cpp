/*
 * Registers each row of one table with the key service under the row's index, and turns a press of
 * that index back into the row's command or the open-window callback. Registration happens once,
 * in the constructor; refused keys are kept by name in failed_.
 */
#include "app/HotKeys.h"

namespace tavi {

// A row's position is its id, and the last row, without a command, opens the window.
const std::array<HotKeys::Binding, 8> HotKeys::bindings = {{
    {"Ctrl+Alt+1", 10, false, command::Adjust{1}},
    {"Ctrl+Alt+5", 14, false, command::Adjust{5}},
    {"Ctrl+Alt+0", 19, false, command::Adjust{10}},
    {"Ctrl+Alt+Shift+1", 10, true, command::Adjust{-1}},
    {"Ctrl+Alt+Shift+5", 14, true, command::Adjust{-5}},
    {"Ctrl+Alt+Shift+0", 19, true, command::Adjust{-10}},
    {"Ctrl+Alt+X", 53, false, command::Finish{}},
    {"Ctrl+Alt+M", 58, false, std::nullopt},
}};

HotKeys::HotKeys(HotKeyService& service, std::function<void(const Command&)> onCommand)
    : onCommand(std::move(onCommand)), service_(service) {
  service_.onPress = [this](int id) { handlePress(id); };
  for (int id = 0; id < static_cast<int>(bindings.size()); ++id) {
    const Binding& b = bindings[id];
    if (service_.registerHotKey(b.code, b.shift, id))
      registered_.push_back(id);
    else
      failed_.push_back(b.name);
  }
}

HotKeys::~HotKeys() {
  for (int id : registered_) service_.unregisterHotKey(id);
  // The handler captures this object, and the service may outlive it.
  service_.onPress = nullptr;
}

void HotKeys::handlePress(int id) const {
  if (id < 0 || id >= static_cast<int>(bindings.size())) return;
  const Binding& b = bindings[id];
  if (b.command) {
    if (onCommand) onCommand(*b.command);
  } else if (onOpenWindow) {
    onOpenWindow();
  }
}

}  // namespace tavi
