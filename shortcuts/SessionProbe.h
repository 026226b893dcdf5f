#pragma once

#include <optional>
#include <string>

namespace tavi {

// What the desktop session tells about itself: its environment, the session bus and the installed
// settings schemas. Read once at launch.
class SessionProbe {
 public:
  virtual ~SessionProbe() = default;

  // An environment variable; none when unset or empty.
  virtual std::optional<std::string> environment(const std::string& name) const = 0;
  // Someone owns `name` on the session bus.
  virtual bool hasBusName(const std::string& name) const = 0;
  // The version of the desktop portal's GlobalShortcuts interface; none when the portal lacks it.
  virtual std::optional<unsigned> globalShortcutsPortal() const = 0;
  // GNOME's schema for custom keyboard shortcuts is installed.
  virtual bool hasCustomShortcutSchema() const = 0;
};

}  // namespace tavi
