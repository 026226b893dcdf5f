#pragma once

#include <libsoup/soup.h>

#include <map>
#include <memory>

#include "platform/Signal.h"

namespace tavi {

// Keeps a SoupServer's connections within bounds: at most RemoteServer::maxConnections at once and
// RemoteServer::maxConnectionsPerClient from one address (one more is shut as it arrives), each
// closed after idleSeconds without progress, and no request body past RemoteAPI::maxBody: an
// announced larger one is refused with 413 before it is read, a chunked one as soon as it grows
// past the limit.
class SoupConnections {
 public:
  static constexpr guint idleSeconds = 30;

  // `server` must outlive this.
  explicit SoupConnections(SoupServer* server);
  ~SoupConnections();
  SoupConnections(const SoupConnections&) = delete;
  SoupConnections& operator=(const SoupConnections&) = delete;

 private:
  struct Connection;

  void started(SoupServerMessage* message);
  bool admit(GSocket* socket, SoupServerMessage* message);

  std::map<GSocket*, std::unique_ptr<Connection>> open_;
  SignalConnection requestStarted_;
};

}  // namespace tavi
