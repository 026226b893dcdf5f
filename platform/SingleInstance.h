#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tavi {

// One instance per user session: the application's identifier is a name on the session bus.
// Uses GIO only, so a process that merely forwards a link starts fast.
class SingleInstance {
 public:
  explicit SingleInstance(std::string appId) : appId_(std::move(appId)) {}

  // The process id of the running instance, if one owns the name.
  std::optional<pid_t> runningInstancePid() const;
  // Hands the links (or, without links, an activation) to the running instance.
  // False when no instance took them.
  bool forward(const std::vector<std::string>& links) const;

 private:
  std::string appId_;
};

}  // namespace tavi
