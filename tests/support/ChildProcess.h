#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tavi::test {

// A program a test starts (found on PATH unless the name has a slash) and reads lines from; it is
// ended by its own pid, with SIGTERM, when the object dies.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line the program printed, without its newline; empty if none came in time.
  std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  pid_t pid_ = 0;
  int output_ = -1;
};

}  // namespace tavi::test
