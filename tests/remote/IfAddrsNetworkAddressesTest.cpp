/*
 * Checks which of a machine's interface addresses are offered to a phone, first on a made-up list
 * and then on the machine running the test. InterfaceList builds the linked ifaddrs chain that
 * reachableIn() walks, so the filtering and ordering can be tested with fixed rows. The second
 * test calls reachable() on the real interfaces and compares the result with the source address
 * the kernel itself picks, which sourceTowards() finds out through a socket.
 */
#include "remote/IfAddrsNetworkAddresses.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tavi {
namespace {

// A list as getifaddrs() makes it, from (interface, flags, address) rows; an empty address is an
// entry without one (an interface that has none).
class InterfaceList {
 public:
  void add(const char* name, unsigned flags, const std::string& address) {
    ifaddrs& entry = entries_.emplace_back(ifaddrs{});
    // Only the pointer is kept, so the name must outlive the list; the string literals used below
    // do.
    entry.ifa_name = const_cast<char*>(name);
    entry.ifa_flags = flags;
    sockaddr_storage& storage = addresses_.emplace_back(sockaddr_storage{});
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    // The text decides the family: IPv4 is tried first, then IPv6. When neither parses, as with an
    // empty address, ifa_addr stays null.
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      entry.ifa_addr = reinterpret_cast<sockaddr*>(&storage);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
      v6->sin6_family = AF_INET6;
      entry.ifa_addr = reinterpret_cast<sockaddr*>(&storage);
    }
    // The new entry's own ifa_next is still null from its zero initialisation, so the chain is
    // properly ended after each add().
    if (entries_.size() > 1) entries_[entries_.size() - 2].ifa_next = &entry;
  }
  const ifaddrs* head() const { return entries_.empty() ? nullptr : &entries_.front(); }

 private:
  // Deques, because emplace_back leaves references to their elements valid. A vector could move
  // its elements as it grows and leave ifa_next and ifa_addr dangling.
  std::deque<ifaddrs> entries_;
  std::deque<sockaddr_storage> addresses_;
};

TEST(IfAddrsNetworkAddresses, KeepsTheAddressesAPhoneMayReachIPv4First) {
  constexpr unsigned up = IFF_UP | IFF_RUNNING;
  InterfaceList list;
  list.add("lo", up | IFF_LOOPBACK, "127.0.0.1");
  list.add("lo", up | IFF_LOOPBACK, "::1");
  list.add("eth0", up, "fe80::1c2:3ff:fe44:5566");
  list.add("eth0", up, "2001:db8::5");
  list.add("eth0", up, "192.0.2.7");
  list.add("eth0", up, "");
  // Running but without IFF_UP, so its otherwise usable address must not appear.
  list.add("eth1", IFF_RUNNING, "10.0.0.3");
  list.add("wlan0", up, "169.254.3.4");
  list.add("wlan0", up, "198.51.100.20");
  // Repeats eth0's address, which the result may hold only once.
  list.add("br0", up, "192.0.2.7");
  // A loopback address on an interface without IFF_LOOPBACK: the flag alone is not enough to
  // filter by.
  list.add("tun0", up, "127.0.0.2");
  EXPECT_EQ(IfAddrsNetworkAddresses::reachableIn(list.head()),
            (std::vector<std::string>{"192.0.2.7", "198.51.100.20", "2001:db8::5"}));
  EXPECT_TRUE(IfAddrsNetworkAddresses::reachableIn(nullptr).empty());
}

// The address the system would send from towards `destination`, when it has a route there.
std::optional<std::string> sourceTowards(int family, const char* destination) {
  const int fd = ::socket(family, SOCK_DGRAM, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(9);
    inet_pton(AF_INET, destination, &v4->sin_addr);
    length = sizeof *v4;
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(9);
    inet_pton(AF_INET6, destination, &v6->sin6_addr);
    length = sizeof *v6;
  }
  std::optional<std::string> source;
  char text[INET6_ADDRSTRLEN] = {};
  // Connecting a datagram socket sends nothing; it makes the kernel choose a route and a local
  // address. getsockname() then overwrites the destination in storage with that address.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) == 0) {
    const void* ip = family == AF_INET ? static_cast<void*>(&reinterpret_cast<sockaddr_in*>(&storage)->sin_addr)
                                       : static_cast<void*>(&reinterpret_cast<sockaddr_in6*>(&storage)->sin6_addr);
    if (inet_ntop(family, ip, text, sizeof text)) source = text;
  }
  ::close(fd);
  return source;
}

TEST(IfAddrsNetworkAddresses, ListsTheMachinesOwnSourceAddressesAndNeverLoopback) {
  const auto addresses = IfAddrsNetworkAddresses().reachable();
  for (const auto& address : addresses) {
    EXPECT_FALSE(address.starts_with("127.")) << address;
    EXPECT_NE(address, "::1");
    EXPECT_FALSE(address.starts_with("fe80:")) << address;
  }
  // The system's own choice of a source address, where it has a route off the machine, is one a
  // phone on that network reaches.
  for (auto [family, destination] : {std::pair{AF_INET, "198.51.100.1"}, {AF_INET6, "2001:db8::1"}}) {
    const auto source = sourceTowards(family, destination);
    // No route, or a source that the list leaves out by design, gives nothing to compare.
    if (!source || source->starts_with("127.") || *source == "::1" || source->starts_with("fe80:")) continue;
    EXPECT_NE(std::ranges::find(addresses, *source), addresses.end()) << *source;
  }
}

}  // namespace
}  // namespace tavi
