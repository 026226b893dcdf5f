#pragma once

#include <string>
#include <vector>

#include "remote/NetworkAddresses.h"

namespace tavi::test {

class FakeNetworkAddresses final : public NetworkAddresses {
 public:
  std::vector<std::string> reachable() const override { return list; }

  std::vector<std::string> list;
};

}  // namespace tavi::test
