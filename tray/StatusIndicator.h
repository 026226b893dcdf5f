#pragma once

#include <libayatana-appindicator/app-indicator.h>

#include <optional>
#include <string>

#include "platform/GObjectPtr.h"

namespace tavi {

// The status item's AppIndicator. Where no panel takes StatusNotifierItems but an XEmbed tray
// runs (fluxbox, icewm, a bare system tray), it stands in with a tray icon of its own making: the
// library's stand-in renames its icon after showing it, which re-creates the icon's window while
// GTK still waits for the old one's configure reply, and GTK then thaws updates it never froze.
GObjectPtr<AppIndicator> newStatusIndicator(const std::string& id, const std::string& iconName,
                                            const std::optional<std::string>& iconThemePath);

}  // namespace tavi
