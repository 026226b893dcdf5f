#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavi {

// Keeps the display from going dark while held.
class AwakeService {
 public:
  virtual ~AwakeService() = default;
  // An identifier for release, or nothing when the desktop refused.
  virtual std::optional<std::uint32_t> hold(const std::string& reason) = 0;
  virtual void release(std::uint32_t id) = 0;
};

}  // namespace tavi
