#pragma once

#include <functional>
#include <string>

namespace tavi {

// One item of a menu the application builds (the capsule menu): its title and what choosing it does.
struct MenuEntry {
  std::string title;
  std::function<void()> run;
};

}  // namespace tavi
