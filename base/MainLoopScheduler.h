#pragma once

#include <glib.h>

#include <map>
#include <memory>

#include "base/Scheduler.h"

namespace tavi {

// Tasks on the GLib main loop of the thread that made the scheduler. Pending tasks are dropped
// with the scheduler.
class MainLoopScheduler final : public Scheduler {
 public:
  MainLoopScheduler();
  ~MainLoopScheduler() override;
  MainLoopScheduler(const MainLoopScheduler&) = delete;
  MainLoopScheduler& operator=(const MainLoopScheduler&) = delete;

  TaskID after(double seconds, std::function<void()> task) override;
  void cancel(TaskID id) override;

 private:
  struct Pending;
  static gboolean fire(gpointer data);

  TaskID next_ = 1;
  std::map<TaskID, std::unique_ptr<Pending>> pending_;
};

}  // namespace tavi
