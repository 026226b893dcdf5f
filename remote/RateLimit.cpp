/*
 * Refills buckets lazily: take() works out from the time passed what a bucket has gained, then
 * spends one token.
 */
#include "remote/RateLimit.h"

#include <algorithm>
#include <iterator>

namespace tavi {

// At least one client, so makeRoom() finds an entry to erase whenever the map is at its limit.
RateLimit::RateLimit(double burst, double perSecond, std::size_t maxClients)
    : burst_(burst), perSecond_(perSecond), maxClients_(std::max<std::size_t>(maxClients, 1)) {}

double RateLimit::filled(const Bucket& bucket, double now) const {
  // A clock read out of order gives nothing back rather than taking anything.
  const double quiet = std::max(now - bucket.at, 0.0);
  // With burst 10 and 2 per second, 3 tokens become 7 after 2 seconds and stop at 10 after 4.
  return std::min(burst_, bucket.tokens + quiet * perSecond_);
}

void RateLimit::makeRoom(double now) {
  // A full bucket equals a new client's, so forgetting it changes nothing.
  std::erase_if(buckets_, [&](const auto& entry) { return filled(entry.second, now) >= burst_; });
  if (buckets_.size() < maxClients_) return;
  const auto quietest = std::ranges::min_element(buckets_, {}, [](const auto& entry) { return entry.second.at; });
  buckets_.erase(quietest);
}

bool RateLimit::take(const std::string& client, double now) {
  auto found = buckets_.find(client);
  if (found == buckets_.end()) {
    if (buckets_.size() >= maxClients_) makeRoom(now);
    found = buckets_.emplace(client, Bucket{burst_, now}).first;
  }
  Bucket& bucket = found->second;
  bucket.tokens = filled(bucket, now);
  // Moving back would credit the same seconds twice.
  bucket.at = std::max(bucket.at, now);
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

}  // namespace tavi
