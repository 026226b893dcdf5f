/*
 * Turns the system's interface list into address texts. reachable() holds the list for one call,
 * reachableIn() walks it without changing it, and the two helpers judge and format one address at
 * a time.
 */
#include "remote/IfAddrsNetworkAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace tavi {

namespace {

// Loopback and link-local (169.254/16, fe80::/10) addresses mean nothing to another device.
bool reachableAddress(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const std::uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    return (ip >> 24) != 127 && (ip >> 16) != 0xa9fe;
  }
  // Whatever is not AF_INET is read as IPv6 here, so callers must pass only these two families.
  const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
  return !IN6_IS_ADDR_LOOPBACK(&ip) && !IN6_IS_ADDR_LINKLOCAL(&ip) && !IN6_IS_ADDR_V4MAPPED(&ip);
}

std::optional<std::string> numeric(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  const void* ip = address->sa_family == AF_INET
                       ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
                       : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
  if (!inet_ntop(address->sa_family, ip, text, sizeof text)) return std::nullopt;
  return text;
}

}  // namespace

std::vector<std::string> IfAddrsNetworkAddresses::reachable() const {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  auto addresses = reachableIn(list);
  freeifaddrs(list);
  return addresses;
}

std::vector<std::string> IfAddrsNetworkAddresses::reachableIn(const ifaddrs* list) {
  std::vector<std::string> addresses;
  // One pass per family puts IPv4 first and keeps the list's order within each.
  for (const int family : {AF_INET, AF_INET6}) {
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
      const sockaddr* address = entry->ifa_addr;
      // An interface without an address has a null ifa_addr, so that test comes before those that
      // read through it.
      if (!address || address->sa_family != family || !(entry->ifa_flags & IFF_UP) ||
          (entry->ifa_flags & IFF_LOOPBACK) || !reachableAddress(address))
        continue;
      const auto text = numeric(address);
      if (text && std::ranges::find(addresses, *text) == addresses.end()) addresses.push_back(*text);
    }
  }
  return addresses;
}

}  // namespace tavi
