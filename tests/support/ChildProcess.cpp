/*
 * Starts a program with its standard output on a pipe, hands that output over line by line under a
 * deadline, and ends the program on destruction. A pid of 0 marks a failed start.
 */
#include "tests/support/ChildProcess.h"

#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavi::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  if (!g_spawn_async_with_pipes(nullptr, args.data(), nullptr,
                                GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                                &pid_, nullptr, &output_, nullptr, nullptr))
    pid_ = 0;
}

ChildProcess::~ChildProcess() {
  if (output_ >= 0) close(output_);
  // kill with pid 0 would signal the test's own process group.
  if (pid_ == 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string ChildProcess::readLine(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  std::string line;
  char c = 0;
  while (output_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready{output_, POLLIN, 0};
    // One byte is read at a time so that nothing past the newline is taken from the next call. A
    // timeout or the end of output drops a partly read line.
    if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0 || read(output_, &c, 1) != 1) return {};
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

}  // namespace tavi::test
