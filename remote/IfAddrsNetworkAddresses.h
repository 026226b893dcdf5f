#pragma once

#include <string>
#include <vector>

#include "remote/NetworkAddresses.h"

struct ifaddrs;

namespace tavi {

// The addresses of this machine's interfaces, from getifaddrs().
class IfAddrsNetworkAddresses final : public NetworkAddresses {
 public:
  std::vector<std::string> reachable() const override;

  // The ones of `list` a phone may reach: interfaces up and not loopback, IPv4 before IPv6, no
  // link-local address, each once, as numeric text.
  static std::vector<std::string> reachableIn(const ifaddrs* list);
};

}  // namespace tavi
