#pragma once

#include <functional>
#include <string>
#include <vector>

#include "timer/TimerEngine.h"

namespace tavi {

// Where every link meets the timer: links that arrive before the launch is complete wait here and
// run, in order, when it is; each one runs as its grammar routes it, on the engine.
class URLInbox {
 public:
  // A link has run (or been ignored by the grammar): its text.
  std::function<void(const std::string&)> onRan;

  void receive(std::string url);
  // The launch is complete: what waited runs, and from now on every link at once.
  void launchFinished(TimerEngine& engine);
  bool launched() const { return engine_ != nullptr; }
  // Links are waiting for the launch to finish.
  bool hasWaiting() const { return !urlsBeforeLaunch_.empty(); }

 private:
  std::vector<std::string> urlsBeforeLaunch_;
  TimerEngine* engine_ = nullptr;
};

}  // namespace tavi
