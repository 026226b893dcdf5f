#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "links/ClipboardWriter.h"

namespace tavi::test {

// The clipboard: keeps everything put on it, the last one last.
class FakeClipboard final : public ClipboardWriter {
 public:
  void put(const std::string& plain, const std::optional<std::string>& html) override { puts.emplace_back(plain, html); }

  std::vector<std::pair<std::string, std::optional<std::string>>> puts;
};

}  // namespace tavi::test
