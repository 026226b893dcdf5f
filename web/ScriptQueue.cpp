/*
 * Passes scripts to the page while it is ready and keeps them in order otherwise; pageReady and
 * pageLost switch between the two.
 */
#include "web/ScriptQueue.h"

#include <utility>

namespace tavi {

void ScriptQueue::send(std::string script) {
  if (ready_)
    page_.evaluate(script);
  else
    held_.push_back(std::move(script));
}

void ScriptQueue::sendIfReady(const std::string& script) {
  if (ready_) page_.evaluate(script);
}

void ScriptQueue::discardHeld(const std::function<bool(const std::string&)>& drop) { std::erase_if(held_, drop); }

void ScriptQueue::pageReady(const std::vector<std::string>& replay) {
  ready_ = true;
  everReady_ = true;
  held_.insert(held_.end(), replay.begin(), replay.end());
  // held_ is emptied before the first script runs, so a later pageReady does not run these again.
  for (const auto& script : std::exchange(held_, {})) page_.evaluate(script);
}

void ScriptQueue::pageLost(std::vector<std::string> replay) {
  ready_ = false;
  held_ = std::move(replay);
}

}  // namespace tavi
