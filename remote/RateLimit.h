#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace tavi {

// A token bucket per client: `burst` at once, then `perSecond`. Forgets clients that have been
// quiet long enough to be full again, so a flood of new clients cannot grow it without bound.
class RateLimit {
 public:
  RateLimit(double burst, double perSecond, std::size_t maxClients = 256);

  // Takes one request from `client`'s bucket at `now` (monotonic seconds); false when it is empty.
  bool take(const std::string& client, double now);

 private:
  std::map<std::string, double> tokens_;
};

}  // namespace tavi
