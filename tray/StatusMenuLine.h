#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tavi {

// One line of the status menu as the platform draws it. Two lines are equal when they look and
// behave alike on screen; the action is not compared.
struct StatusMenuLine {
  // check: a setting that is on or off; radio: one choice among its neighbours.
  enum class Mark { none, check, radio };

  std::string title;
  bool separator = false;
  bool enabled = true;
  Mark mark = Mark::none;
  bool marked = false;
  // A letter pressed with Ctrl, shown beside the title ("q": Ctrl+Q).
  std::string key;
  std::vector<StatusMenuLine> submenu;
  // What choosing the line does; none for informational lines and submenu titles.
  std::function<void()> action;

  bool operator==(const StatusMenuLine& other) const {
    return title == other.title && separator == other.separator && enabled == other.enabled && mark == other.mark &&
           marked == other.marked && key == other.key && submenu == other.submenu;
  }

  static StatusMenuLine separatorLine() { return {.separator = true}; }
  // A line that only tells something; shown disabled.
  static StatusMenuLine info(std::string title) { return {.title = std::move(title), .enabled = false}; }
  static StatusMenuLine item(std::string title, std::function<void()> action) {
    return {.title = std::move(title), .action = std::move(action)};
  }
  static StatusMenuLine choice(std::string title, Mark mark, bool marked, std::function<void()> action) {
    return {.title = std::move(title), .mark = mark, .marked = marked, .action = std::move(action)};
  }
  static StatusMenuLine menu(std::string title, std::vector<StatusMenuLine> lines) {
    return {.title = std::move(title), .submenu = std::move(lines)};
  }
};

}  // namespace tavi
