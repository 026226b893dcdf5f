#pragma once

#include <optional>
#include <string>
#include <vector>

#include "remote/RemoteServer.h"

namespace tavi::test {

// A server that listens on the port asked plus `taken` (none when `refuse`) and records what it
// is told; the test hands requests to `api` itself.
class FakeRemoteServer final : public RemoteServer {
 public:
  std::optional<int> listen(RemoteAPI& given, int port) override {
    asked.push_back(port);
    if (refuse) return std::nullopt;
    api = &given;
    return port + taken;
  }
  void stop() override {
    api = nullptr;
    ++stops;
  }
  bool listening() const override { return api != nullptr; }
  void broadcast(const std::string& event) override { events.push_back(event); }
  void closeStreams() override { ++streamsClosed; }

  bool refuse = false;
  int taken = 0;
  RemoteAPI* api = nullptr;
  std::vector<int> asked;
  int stops = 0;
  std::vector<std::string> events;
  int streamsClosed = 0;
};

}  // namespace tavi::test
