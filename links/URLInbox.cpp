#include "links/URLInbox.h"

namespace tavi {

void URLInbox::receive(std::string url) {
  if (!launched_) {
    urlsBeforeLaunch_.push_back(std::move(url));
    return;
  }
  if (onRun) onRun(url);
}

void URLInbox::launchFinished() {
  launched_ = true;
  auto queued = std::move(urlsBeforeLaunch_);
  urlsBeforeLaunch_.clear();
  for (const auto& url : queued)
    if (onRun) onRun(url);
}

}  // namespace tavi
