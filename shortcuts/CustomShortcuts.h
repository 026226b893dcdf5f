#pragma once

#include <string>
#include <vector>

namespace tavi {

// The desktop's own list of keyboard shortcuts that run a command (GNOME's custom shortcuts).
class CustomShortcuts {
 public:
  struct Entry {
    std::string id;       // unique in the list; ours start with our prefix
    std::string name;     // shown in the desktop's keyboard settings
    std::string command;  // a command line, read as a desktop entry's Exec value
    std::string binding;  // "<Control><Alt>1"

    bool operator==(const Entry&) const = default;
  };

  virtual ~CustomShortcuts() = default;

  // The ids of every entry in the list, in its order.
  virtual std::vector<std::string> ids() const = 0;
  // Writes the entries and appends them to the list; false when the settings refused.
  virtual bool add(const std::vector<Entry>& entries) = 0;
  // Takes the entries with these ids out of the list and forgets what they held.
  virtual bool remove(const std::vector<std::string>& ids) = 0;
};

}  // namespace tavi
