#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "links/SlideDeck.h"

namespace tavi {

// Writes a zip package through libzip, its entries in the order given.
struct ZipPackage {
  ZipPackage() = delete;
  // Replaces `file`; the reason it could not, in one line, otherwise none.
  static std::optional<std::string> write(const std::filesystem::path& file, const std::vector<SlideDeck::Entry>& entries);
};

}  // namespace tavi
