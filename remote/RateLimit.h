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
  struct Bucket {
    double tokens;
    double at;
  };

  // The tokens `bucket` holds at `now`.
  double filled(const Bucket& bucket, double now) const;
  // Room for one more client: the full buckets go, else the one quiet the longest.
  void makeRoom(double now);

  double burst_;
  double perSecond_;
  std::size_t maxClients_;
  std::map<std::string, Bucket, std::less<>> buckets_;
};

}  // namespace tavi
