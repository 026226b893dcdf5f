/*
 * Queues links until launchFinished supplies the engine, then replays them through receive, the
 * path later links take directly.
 */
#include "links/URLInbox.h"

#include <variant>

#include "links/URLCommand.h"

namespace tavi {

void URLInbox::receive(std::string url) {
  if (!engine_) {
    urlsBeforeLaunch_.push_back(std::move(url));
    return;
  }
  const auto route = URLCommand::route(url);
  if (const auto* command = std::get_if<URLCommand::Run>(&route)) engine_->handle(command->command);
  if (onRan) onRan(url);
}

void URLInbox::launchFinished(TimerEngine& engine) {
  if (engine_) return;
  // Set before the replay, or receive would queue each link again.
  engine_ = &engine;
  auto queued = std::move(urlsBeforeLaunch_);
  urlsBeforeLaunch_.clear();
  for (auto& url : queued) receive(std::move(url));
}

}  // namespace tavi
