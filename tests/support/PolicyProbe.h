#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/DesktopTools.h"
#include "tests/support/LoopbackServer.h"

namespace tavi::test {

// An outside address a page must not reach: a loopback server that counts what it is asked.
class OutsideServer {
 public:
  OutsideServer() { server_.handle(nullptr, &OutsideServer::count, this); }
  // "http://127.0.0.1:PORT".
  std::string origin() const { return "http://" + server_.host(); }
  int requests = 0;

 private:
  static void count(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
    ++static_cast<OutsideServer*>(self)->requests;
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  }
  LoopbackServer server_;
};

// Statements that reach for `origin` as an injected image and a fetch, and inject an inline
// script; window.policyProbe counts what the page's policy refused.
inline std::string policyProbe(const std::string& origin) {
  return "window.policyProbe = {outside: 0, inline: 0, fetchFailed: false, inlineRan: false};"
         " document.addEventListener('securitypolicyviolation', e => {"
         " if (e.blockedURI.startsWith('" + origin + "')) ++policyProbe.outside;"
         " if (e.blockedURI === 'inline') ++policyProbe.inline });"
         " const img = document.createElement('img'); img.src = '" + origin + "/image.png'; document.body.append(img);"
         " fetch('" + origin + "/data').catch(() => { policyProbe.fetchFailed = true });"
         " const s = document.createElement('script'); s.textContent = 'policyProbe.inlineRan = true';"
         " document.body.append(s)";
}

// Runs the probe through `js` (the page's script runner) and waits until the policy has refused
// both outside reaches and the inline script; gives whether it did, and the probe's counts.
inline std::pair<bool, nlohmann::json> probePolicy(const std::function<nlohmann::json(const std::string&)>& js,
                                                   const std::string& origin) {
  js(policyProbe(origin));
  nlohmann::json probe;
  const bool refused = waitUntil(
      [&] {
        probe = js("policyProbe");
        return probe.is_object() && probe.value("outside", 0) >= 2 && probe.value("inline", 0) >= 1 &&
               probe.value("fetchFailed", false);
      },
      std::chrono::seconds(10));
  return {refused, probe};
}

}  // namespace tavi::test
