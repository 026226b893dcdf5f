#pragma once

#include "shortcuts/SessionProbe.h"

namespace tavi {

// The session as GLib sees it: the process environment, the session bus (asked with short
// blocking calls, once at launch) and the default schema source.
class GioSessionProbe final : public SessionProbe {
 public:
  std::optional<std::string> environment(const std::string& name) const override;
  bool hasBusName(const std::string& name) const override;
  std::optional<unsigned> globalShortcutsPortal() const override;
  bool hasCustomShortcutSchema() const override;
};

}  // namespace tavi
