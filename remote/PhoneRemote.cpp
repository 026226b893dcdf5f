#include "remote/PhoneRemote.h"

#include <utility>

#include "outputs/Diag.h"
#include "remote/RemoteToken.h"

namespace tavi {

PhoneRemote::PhoneRemote(RemoteDesk& desk, RemoteServer& server, const NetworkAddresses& addresses,
                         SettingsStore& settings, RemotePages pages)
    : server_(server), addresses_(addresses), settings_(settings), api_(desk, std::move(pages)) {}

void PhoneRemote::restore() {
  if (settings_.boolean(onKey).value_or(false)) setOn(true);
}

bool PhoneRemote::on() const { return port_.has_value(); }

bool PhoneRemote::setOn(bool on) {
  if (!on) {
    // Kept off even when it never came on: a launch that could not listen leaves the wish behind.
    settings_.set(onKey, false);
    // Switched off, a failure is no longer worth telling.
    const bool hadFailed = std::exchange(failed_, false);
    if (this->on()) {
      server_.stop();
      port_.reset();
      Diag::log("리모컨 끔");
    } else if (!hadFailed) {
      return true;
    }
    announce();
    return true;
  }
  if (this->on()) return true;
  if (token_.empty()) {
    token_ = RemoteToken::make();
    // The teacher copies the link and may paste it where a log line records it.
    Diag::conceal(token_);
  }
  if (!token_.empty()) {
    api_.setToken(token_);
    port_ = server_.listen(api_, preferredPort);
  }
  failed_ = !port_;
  if (failed_) {
    Diag::log("리모컨을 켜지 못함");
    announce();
    return false;
  }
  // A phone that connects gets the state then; only later changes go out.
  sent_ = api_.event();
  Diag::log("리모컨 켬 포트 " + std::to_string(*port_));
  settings_.set(onKey, true);
  announce();
  return true;
}

void PhoneRemote::newCode() {
  const std::string token = RemoteToken::make();
  if (token.empty()) return;
  Diag::conceal(token);
  token_ = token;
  api_.setToken(token_);
  server_.closeStreams();
  Diag::log("리모컨 새 코드");
  announce();
}

std::optional<int> PhoneRemote::port() const { return port_; }

std::vector<std::string> PhoneRemote::addresses() const { return addresses_.reachable(); }

std::optional<std::string> PhoneRemote::pairingLink() const {
  if (!on()) return std::nullopt;
  const auto reachable = addresses_.reachable();
  return linkTo(reachable.empty() ? "127.0.0.1" : reachable.front());
}

void PhoneRemote::changed() {
  if (!on()) return;
  std::string event = api_.event();
  if (event == sent_) return;
  server_.broadcast(event);
  sent_ = std::move(event);
}

std::string PhoneRemote::linkTo(const std::string& address) const {
  const bool v6 = address.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + address + "]" : address;
  return "http://" + host + ":" + std::to_string(*port_) + "/#" + token_;
}

void PhoneRemote::announce() {
  if (onChange) onChange();
}

}  // namespace tavi
