#pragma once

#include <libsoup/soup.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/MainLoopScheduler.h"
#include "remote/RemoteExchange.h"

namespace tavi {

// The open event streams: each a chunked answer libsoup keeps paused until there is more to send.
// A comment every keepAliveSeconds keeps idle connections, and the networks between, from dropping
// them; that timer runs only while a stream is open. A stream whose client hangs up is dropped at
// once, so its place is free for the phone's next try.
class SoupEventStreams {
 public:
  static constexpr double keepAliveSeconds = 30;
  static constexpr const char* keepAlive = ": keep-alive\n\n";

  SoupEventStreams();
  ~SoupEventStreams();
  SoupEventStreams(const SoupEventStreams&) = delete;
  SoupEventStreams& operator=(const SoupEventStreams&) = delete;

  // Answers `message` with `response` (whose body is the first event) and keeps it open; false,
  // leaving the message alone, when RemoteServer::maxStreams are open already.
  bool open(SoupServerMessage* message, const RemoteResponse& response);
  // Appends `event` to every open stream.
  void send(const std::string& event);
  // Ends every stream; their connections close after it.
  void endAll();

 private:
  struct Stream;

  void end(SoupServerMessage* message);
  void forget(SoupServerMessage* message);
  void keepAliveLater();

  std::map<SoupServerMessage*, std::unique_ptr<Stream>> streams_;
  MainLoopScheduler scheduler_;
  std::optional<Scheduler::TaskID> keepAliveTask_;
};

}  // namespace tavi
