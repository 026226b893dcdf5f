#pragma once

#include <optional>
#include <string>

namespace tavi {

// The desktop's clipboard, written to.
class ClipboardWriter {
 public:
  virtual ~ClipboardWriter() = default;
  // Replaces what the clipboard holds: `plain` for every text target and, when given, `html` as
  // text/html, which editors paste as formatted text (a link stays a link).
  virtual void put(const std::string& plain, const std::optional<std::string>& html) = 0;
};

}  // namespace tavi
