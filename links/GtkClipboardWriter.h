#pragma once

#include <optional>
#include <string>

#include "links/ClipboardWriter.h"

namespace tavi {

// The CLIPBOARD selection through GTK: every text target and, when given, text/html. GTK answers
// other programs from the main loop for as long as the clipboard holds what was put last.
class GtkClipboardWriter final : public ClipboardWriter {
 public:
  void put(const std::string& plain, const std::optional<std::string>& html) override;
};

}  // namespace tavi
