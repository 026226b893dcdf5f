#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/SettingsStore.h"
#include "remote/NetworkAddresses.h"
#include "remote/RemoteAPI.h"
#include "remote/RemoteServer.h"

namespace tavi {

// The phone remote as the faces and the command line see it: a switch kept in the settings, a
// token made afresh at each launch and by "new code", and the pairing link a phone opens.
class PhoneRemote {
 public:
  // The port tried first, every time.
  static constexpr int preferredPort = 47230;
  // "remote.on": the switch, kept across launches.
  static constexpr const char* onKey = "remote.on";

  // All must outlive this.
  PhoneRemote(RemoteDesk& desk, RemoteServer& server, const NetworkAddresses& addresses, SettingsStore& settings,
              RemotePages pages);

  // Turns the remote on as the settings left it at the last launch.
  void restore();
  bool on() const;
  // Listens (with a new token when there is none yet) or stops; kept in the settings. False when
  // it was to be turned on and could not listen.
  bool setOn(bool on);
  // The last attempt to turn it on (a switch or the launch's restore) could not listen; cleared
  // when it listens or is turned off.
  bool failed() const { return failed_; }
  // A new token: the phones paired so far are refused and their streams end.
  void newCode();

  std::optional<int> port() const;
  // The addresses a phone on the same network can reach; empty while only loopback exists.
  std::vector<std::string> addresses() const;
  // "http://ADDRESS:PORT/#TOKEN" with the first reachable address (127.0.0.1 when there is none);
  // none while off.
  std::optional<std::string> pairingLink() const;

  // Something a phone shows may have changed: the followers get the state when it differs from
  // the last they got.
  void changed();

  // Turned on or off, a new code, or it could not listen.
  std::function<void()> onChange;

 private:
  std::string linkTo(const std::string& address) const;
  void announce();

  RemoteServer& server_;
  const NetworkAddresses& addresses_;
  SettingsStore& settings_;
  RemoteAPI api_;
  // Never written anywhere: a new launch makes a new one.
  std::string token_;
  std::optional<int> port_;
  bool failed_ = false;
  // The event the followers got last.
  std::string sent_;
};

}  // namespace tavi
