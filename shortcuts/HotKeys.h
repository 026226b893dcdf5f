#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shortcuts/HotKeyService.h"
#include "timer/Command.h"

namespace tavi {

// The eight Control+Alt shortcuts: a press becomes a timer command or a request to open
// the control window. Combinations another program holds are listed in `failed()`.
class HotKeys {
 public:
  struct Binding {
    std::string name;
    int code;  // X keycode of the key's position on a US keyboard
    bool shift;
    std::optional<Command> command;  // absent: open the control window

    bool operator==(const Binding&) const = default;
  };

  // A binding's identifier is its position here.
  static const std::array<Binding, 8> bindings;

  // Registers every binding at once; there is no retry later.
  HotKeys(HotKeyService& service, std::function<void(const Command&)> onCommand);
  ~HotKeys();
  HotKeys(const HotKeys&) = delete;
  HotKeys& operator=(const HotKeys&) = delete;

  const std::vector<std::string>& failed() const { return failed_; }
  // The combination of binding `id` as the teacher presses it: the binding's own name, or the
  // trigger a desktop assigned instead.
  const std::string& name(int id) const { return names_.at(id); }

  // What binding `id` does, in a few words for the desktop's list of shortcuts.
  static std::string description(int id);
  // The binding's key without modifiers, as keyboard settings name it ("1", "x").
  static std::string keyName(int id);

  std::function<void(const Command&)> onCommand;
  std::function<void()> onOpenWindow;
  // The names or the failed list changed after construction.
  std::function<void()> onChange;

 private:
  void handlePress(int id) const;
  void assigned(int id, const std::optional<std::string>& trigger);
  void collectFailed();

  HotKeyService& service_;
  std::vector<int> registered_;
  std::vector<bool> refused_ = std::vector<bool>(bindings.size(), false);
  std::vector<std::string> names_;
  std::vector<std::string> failed_;
};

}  // namespace tavi
