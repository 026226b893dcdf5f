#pragma once

#include <functional>
#include <string>
#include <vector>

#include "web/ScriptHost.h"

namespace tavi {

// Scripts for a page that is not always able to take them: run at once while the page is ready,
// otherwise held in order until it says it is. After its web process died the owner decides what
// the reloaded page gets back.
class ScriptQueue {
 public:
  explicit ScriptQueue(ScriptHost& page) : page_(page) {}

  bool ready() const { return ready_; }
  // The page has been ready at least once.
  bool everReady() const { return everReady_; }

  // Run now, or when the page is ready.
  void send(std::string script);
  // Run now; dropped while the page is not ready.
  void sendIfReady(const std::string& script);
  // Held scripts that `drop` picks are forgotten.
  void discardHeld(const std::function<bool(const std::string&)>& drop);
  // The page is ready: `replay` joins the held scripts, then all of them run in order.
  void pageReady(const std::vector<std::string>& replay = {});
  // The page is gone until it is ready again; what it will get first is `replay`.
  void pageLost(std::vector<std::string> replay);

 private:
  ScriptHost& page_;
  bool ready_ = false;
  bool everReady_ = false;
  std::vector<std::string> held_;
};

}  // namespace tavi
