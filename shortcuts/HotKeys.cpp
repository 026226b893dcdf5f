/*
 * Connects a table of fixed combinations to a HotKeyService, with the table position as the id on
 * both sides. The constructor installs the service's callbacks and then registers each row. From
 * then on handlePress() turns an id into a command or a request for the window, while assigned()
 * takes in what a desktop decides later. refused_ and names_ hold the current state per id, and
 * failed_ is rebuilt from refused_.
 */
#include "shortcuts/HotKeys.h"

#include <algorithm>
#include <cctype>

#include "base/Edition.h"

namespace tavi {

// Reordering the rows changes the ids. Shift turns an addition into its opposite on the same
// keycode: 10 alone adds 1 minute, 10 with Shift takes 1 off.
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
  for (const Binding& b : bindings) names_.push_back(b.name);
  // Both callbacks are in place before the first registration, so an answer or press that follows
  // it has somewhere to go.
  service_.onPress = [this](int id) { handlePress(id); };
  service_.onAssigned = [this](int id, std::optional<std::string> trigger) { assigned(id, trigger); };
  for (int id = 0; id < static_cast<int>(bindings.size()); ++id) {
    if (service_.registerHotKey(bindings[id].code, bindings[id].shift, id))
      registered_.push_back(id);
    else
      refused_[id] = true;
  }
  collectFailed();
}

HotKeys::~HotKeys() {
  // Only the ids that the service accepted are released. The callbacks are cleared afterwards
  // because they capture this object and the service outlives it.
  for (int id : registered_) service_.unregisterHotKey(id);
  service_.onPress = nullptr;
  service_.onAssigned = nullptr;
}

std::string HotKeys::description(int id) {
  const Binding& b = bindings.at(id);
  if (!b.command) return loc("타이머 창 열기", "Open the timer window");
  if (const auto* adjust = std::get_if<command::Adjust>(&*b.command)) {
    // The sign chooses the wording and the text shows the size: -5 gives "Take off 5 minutes", 1
    // gives "Add 1 minute".
    const int n = std::abs(adjust->minutes);
    const std::string count = std::to_string(n);
    if (adjust->minutes > 0)
      return loc(count + "분 더하기", "Add " + count + (n == 1 ? " minute" : " minutes"));
    return loc(count + "분 빼기", "Take off " + count + (n == 1 ? " minute" : " minutes"));
  }
  return loc("실습 끝내기", "End the practice");
}

std::string HotKeys::keyName(int id) {
  const std::string& name = bindings.at(id).name;
  // What follows the last plus is the key: "Ctrl+Alt+Shift+5" gives "5", and "Ctrl+Alt+X" gives
  // "x" after lowering.
  std::string key = name.substr(name.rfind('+') + 1);
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  return key;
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

void HotKeys::assigned(int id, const std::optional<std::string>& trigger) {
  if (id < 0 || id >= static_cast<int>(bindings.size())) return;
  // A binding the desktop holds without a trigger cannot be pressed: refused as well.
  const bool refused = !trigger || trigger->empty();
  // A refused binding goes back to its own name, so a trigger assigned earlier does not linger in
  // name().
  const std::string name = refused ? bindings[id].name : *trigger;
  // A report that changes nothing does not call onChange: "Ctrl+Alt+1" assigned to id 0, which
  // already has that name and is not refused, ends here.
  if (refused == refused_[id] && name == names_[id]) return;
  refused_[id] = refused;
  names_[id] = name;
  collectFailed();
  if (onChange) onChange();
}

// Rebuilt in table order and with the table's names, whatever trigger a desktop had given before.
void HotKeys::collectFailed() {
  failed_.clear();
  for (std::size_t id = 0; id < bindings.size(); ++id)
    if (refused_[id]) failed_.push_back(bindings[id].name);
}

}  // namespace tavi
