#pragma once

#include <gio/gio.h>

#include "platform/GObjectPtr.h"
#include "shortcuts/CustomShortcuts.h"

namespace tavi {

// GNOME's custom keyboard shortcuts: the list key of the media-keys settings names one
// relocatable settings path per shortcut, each holding its name, command and binding.
class GSettingsCustomShortcuts final : public CustomShortcuts {
 public:
  // Both schemas are installed; without them GSettings would abort the process.
  static bool schemasInstalled();

  // Writes through `backend`, or the session's default settings when none is given.
  explicit GSettingsCustomShortcuts(GSettingsBackend* backend = nullptr);

  std::vector<std::string> ids() const override;
  bool add(const std::vector<Entry>& entries) override;
  bool remove(const std::vector<std::string>& ids) override;

 private:
  GObjectPtr<GSettings> entrySettings(const std::string& id) const;

  GObjectPtr<GSettingsBackend> backend_;
  GObjectPtr<GSettings> list_;
};

}  // namespace tavi
