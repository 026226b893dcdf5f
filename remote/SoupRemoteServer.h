#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/GObjectPtr.h"
#include "remote/RemoteServer.h"
#include "remote/SoupConnections.h"
#include "remote/SoupEventStreams.h"

namespace tavi {

// The phone remote's HTTP server on libsoup, on the main loop: every IPv4 and IPv6 address of the
// machine (IPv4 alone where there is no IPv6), one port.
class SoupRemoteServer final : public RemoteServer {
 public:
  SoupRemoteServer();
  ~SoupRemoteServer() override;
  SoupRemoteServer(const SoupRemoteServer&) = delete;
  SoupRemoteServer& operator=(const SoupRemoteServer&) = delete;

  // `port` 0: any free port.
  std::optional<int> listen(RemoteAPI& api, int port) override;
  void stop() override;
  bool listening() const override;
  void broadcast(const std::string& event) override;
  void closeStreams() override;

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self);
  void answer(SoupServerMessage* message);

  RemoteAPI* api_ = nullptr;
  GObjectPtr<SoupServer> server_;
  std::unique_ptr<SoupConnections> connections_;
  SoupEventStreams streams_;
};

}  // namespace tavi
