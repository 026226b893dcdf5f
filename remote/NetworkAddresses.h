#pragma once

#include <string>
#include <vector>

namespace tavi {

// The machine's addresses another device on the same network may reach.
class NetworkAddresses {
 public:
  virtual ~NetworkAddresses() = default;

  // IPv4 before IPv6, in the system's order; no loopback, no link-local address. IPv6 without
  // brackets.
  virtual std::vector<std::string> reachable() const = 0;
};

}  // namespace tavi
