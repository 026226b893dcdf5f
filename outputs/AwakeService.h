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
  // Called with every later snapshot while held: a service that holds through several
  // channels asks again where the desktop refused.
  virtual void keep(std::uint32_t id, const std::string& reason) = 0;
};

}  // namespace tavi
