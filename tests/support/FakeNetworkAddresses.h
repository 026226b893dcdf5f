/*
 * Answers reachable() with a copy of the public list, empty by default, so a test can change the
 * addresses between calls.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "remote/NetworkAddresses.h"

namespace tavi::test {

class FakeNetworkAddresses final : public NetworkAddresses {
 public:
  explicit FakeNetworkAddresses(std::vector<std::string> addresses = {}) : list(std::move(addresses)) {}
  std::vector<std::string> reachable() const override { return list; }

  std::vector<std::string> list;
};

}  // namespace tavi::test
