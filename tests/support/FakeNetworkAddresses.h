#pragma once

#include <string>
#include <vector>

#include "remote/NetworkAddresses.h"

namespace tavi::test {

// The machine's reachable addresses, as the test sets them: a laptop on a home Wi-Fi.
class FakeNetworkAddresses final : public NetworkAddresses {
 public:
  std::vector<std::string> reachable() const override { return list; }

  std::vector<std::string> list = {"192.168.0.23", "fd12:3456:789a::1"};
};

}  // namespace tavi::test
