/*
 * Runs delayed tasks as one-shot GLib timeouts. after files the task in pending_ and hands GLib a
 * pointer to the entry; from there either fire or cancel takes it out, and the destructor removes
 * the sources still waiting.
 */
#include "base/MainLoopScheduler.h"

#include <algorithm>
#include <cmath>

namespace tavi {

struct MainLoopScheduler::Pending {
  MainLoopScheduler* owner;
  TaskID id;
  guint source = 0;
  std::function<void()> task;
};

MainLoopScheduler::MainLoopScheduler() = default;

MainLoopScheduler::~MainLoopScheduler() {
  for (auto& [id, pending] : pending_) g_source_remove(pending->source);
}

Scheduler::TaskID MainLoopScheduler::after(double seconds, std::function<void()> task) {
  const TaskID id = next_++;
  auto pending = std::make_unique<Pending>(Pending{this, id, 0, std::move(task)});
  // A delay that is not finite becomes 0, and the longest is one day; 0.25 becomes 250 ms.
  const double clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 86400.0) : 0.0;
  pending->source = g_timeout_add(static_cast<guint>(std::lround(clamped * 1000)), &MainLoopScheduler::fire,
                                  pending.get());
  pending_.emplace(id, std::move(pending));
  return id;
}

void MainLoopScheduler::cancel(TaskID id) {
  const auto found = pending_.find(id);
  if (found == pending_.end()) return;
  // The source goes with its entry, or fire would later be given a freed pointer.
  g_source_remove(found->second->source);
  pending_.erase(found);
}

gboolean MainLoopScheduler::fire(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  auto* owner = pending->owner;
  // Taken out first: the task may schedule or cancel others, or end the scheduler's owner.
  auto node = owner->pending_.extract(pending->id);
  // A task that cancels its own id now finds nothing, so its source is removed only by the return
  // value below.
  auto task = std::move(node.mapped()->task);
  task();
  return G_SOURCE_REMOVE;
}

}  // namespace tavi
