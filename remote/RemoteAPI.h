#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "remote/RateLimit.h"
#include "remote/RemoteDesk.h"
#include "remote/RemoteExchange.h"
#include "remote/RemotePages.h"

namespace tavi {

// The phone remote's requests, the same for its page and for scripts:
//   GET  /, /remote.js, /remote.css   the phone page (no token needed)
//   GET  /api/state                   the state as JSON
//   GET  /api/events                  an event stream: the state now, then at each change
//   POST /api/command                 {"a": ACTION, "v": VALUE}; answers the state after it
// Every /api/ request carries "Authorization: Bearer TOKEN"; without the right token it gets 401
// and changes nothing. Bad bodies, actions and values get 400, a body over maxBody 413, too many
// requests from one client 429.
class RemoteAPI {
 public:
  static constexpr std::size_t maxBody = 4096;

  // `desk` must outlive this.
  RemoteAPI(RemoteDesk& desk, RemotePages pages);

  // The token the requests must carry; none (empty) refuses every /api/ request.
  void setToken(std::string token);

  // `now`: seconds on a monotonic clock, for the limits per client.
  RemoteResponse handle(const RemoteRequest& request, double now);
  // The state as one server-sent event ("data: {...}\n\n").
  std::string event() const;

 private:
  RemoteResponse page(const RemoteRequest& request) const;
  RemoteResponse api(const RemoteRequest& request, double now);
  RemoteResponse command(const RemoteRequest& request, double now);
  bool authorized(const RemoteRequest& request) const;
  RemoteResponse state() const;

  RemoteDesk& desk_;
  RemotePages pages_;
  std::string token_;
  // Every request from one client, and its commands.
  RateLimit requests_{30, 10};
  RateLimit commands_{5, 3};
};

}  // namespace tavi
