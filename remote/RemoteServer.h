#pragma once

#include <optional>
#include <string>

namespace tavi {

class RemoteAPI;

// The HTTP side of the phone remote: listens, hands each request to the API and keeps its event
// streams open.
class RemoteServer {
 public:
  // Ports tried from the preferred one on, when it is taken.
  static constexpr int portTries = 20;
  // Event streams open at once; more are refused with 503.
  static constexpr int maxStreams = 8;
  // Connections open at once; more are closed at once.
  static constexpr int maxConnections = 64;
  // Connections open at once from one client address: a phone's browser opens a handful, and one
  // machine alone cannot take every place from the phones.
  static constexpr int maxConnectionsPerClient = 16;

  virtual ~RemoteServer() = default;

  // Listens on every address of the machine, IPv4 and IPv6, on `port` or, when it is taken, the
  // next free one (at most portTries); the port it listens on, none when it could not listen. Every
  // request goes to `api` (which must outlive the listening) until stop().
  virtual std::optional<int> listen(RemoteAPI& api, int port) = 0;
  // Closes the listening sockets and every connection; nothing is left open.
  virtual void stop() = 0;
  virtual bool listening() const = 0;
  // Sends `event` (one whole server-sent event) on every open event stream.
  virtual void broadcast(const std::string& event) = 0;
  // Ends every open event stream: the phones that followed must connect again.
  virtual void closeStreams() = 0;
};

}  // namespace tavi
