#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavi {

// One HTTP request as the phone remote reads it: only what it needs, copied out of the server's
// message so that the handling stays free of the server.
struct RemoteRequest {
  std::string method;
  // The path without query or fragment, as received (not decoded).
  std::string path;
  // The Authorization header, when there was one.
  std::optional<std::string> authorization;
  std::string body;
  // Who asked (the peer's address), for the limits per client.
  std::string client;
};

// The answer to one request. `stream`: a 200 that opens an event stream; `body` is its first event,
// and the server keeps the connection open for the events that follow.
struct RemoteResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool stream = false;
};

}  // namespace tavi
