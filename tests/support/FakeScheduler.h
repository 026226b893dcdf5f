#pragma once

#include <map>
#include <utility>

#include "base/Scheduler.h"

namespace tavi {

// Tasks run only when the test moves time on, in due order (ties in the order scheduled).
class FakeScheduler final : public Scheduler {
 public:
  TaskID after(double seconds, std::function<void()> task) override {
    const TaskID id = next_++;
    tasks_.emplace(id, Task{now_ + (seconds > 0 ? seconds : 0), std::move(task)});
    return id;
  }
  void cancel(TaskID id) override { tasks_.erase(id); }

  // Runs every task due within `seconds`, including those the tasks schedule meanwhile.
  void advance(double seconds) {
    const double end = now_ + seconds;
    while (true) {
      auto due = tasks_.end();
      for (auto it = tasks_.begin(); it != tasks_.end(); ++it)
        if (it->second.at <= end && (due == tasks_.end() || it->second.at < due->second.at)) due = it;
      if (due == tasks_.end()) break;
      now_ = std::max(now_, due->second.at);
      auto task = std::move(due->second.task);
      tasks_.erase(due);
      task();
    }
    now_ = end;
  }
  // Runs what is due now (tasks scheduled with no delay).
  void runPending() { advance(0); }
  std::size_t pending() const { return tasks_.size(); }

 private:
  struct Task {
    double at;
    std::function<void()> task;
  };
  double now_ = 0;
  TaskID next_ = 1;
  std::map<TaskID, Task> tasks_;
};

}  // namespace tavi
