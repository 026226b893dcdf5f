#pragma once

#include <optional>
#include <string>
#include <vector>

#include "remote/RemoteServer.h"

namespace tavi::test {

// The remote's HTTP side: listens on the port asked for unless told it cannot, and keeps what it
// was to send.
class FakeRemoteServer final : public RemoteServer {
 public:
  std::optional<int> listen(RemoteAPI& given, int port) override {
    if (refuse) return std::nullopt;
    api = &given;
    return listeningOn = port;
  }
  void stop() override {
    api = nullptr;
    listeningOn.reset();
  }
  bool listening() const override { return api != nullptr; }
  void broadcast(const std::string& event) override { events.push_back(event); }
  void closeStreams() override { ++streamsClosed; }

  // Every port is taken.
  bool refuse = false;
  RemoteAPI* api = nullptr;
  std::optional<int> listeningOn;
  std::vector<std::string> events;
  int streamsClosed = 0;
};

}  // namespace tavi::test
