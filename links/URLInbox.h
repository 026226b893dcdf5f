#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavi {

// Links that arrive before the launch is complete wait here and run, in order, when it is.
class URLInbox {
 public:
  std::function<void(const std::string&)> onRun;

  void receive(std::string url);
  void launchFinished();
  bool launched() const { return launched_; }
  // Links are waiting for the launch to finish.
  bool hasWaiting() const { return !urlsBeforeLaunch_.empty(); }

 private:
  std::vector<std::string> urlsBeforeLaunch_;
  bool launched_ = false;
};

}  // namespace tavi
