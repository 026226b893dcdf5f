/*
 * Walks the kernel's parent-to-child lists in /proc to collect a process tree, which callers then
 * filter by command name or total up by memory.
 */
#include "tests/support/WebProcesses.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ReadFile.h"

namespace tavi::test {

namespace {

std::vector<pid_t> children(pid_t parent) {
  std::vector<pid_t> found;
  std::error_code error;
  // The kernel lists children under the thread that created them, so all threads are read; a
  // parent already gone gives an empty range.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
    std::ifstream list(task.path() / "children");
    for (pid_t child = 0; list >> child;) found.push_back(child);
  }
  return found;
}

}  // namespace

std::vector<pid_t> processFamily(pid_t root) {
  std::vector<pid_t> found{root};
  // The list grows while it is walked, so the loop uses an index: push_back may invalidate
  // iterators.
  for (std::size_t i = 0; i < found.size(); ++i)
    for (pid_t child : children(found[i])) found.push_back(child);
  return found;
}

std::vector<pid_t> webProcesses(pid_t parent) {
  std::vector<pid_t> found;
  // The kernel cuts command names to 15 characters, hence the name without its last letter.
  for (pid_t pid : processFamily(parent))
    if (pid != parent && readFile("/proc/" + std::to_string(pid) + "/comm") == "WebKitWebProces\n") found.push_back(pid);
  return found;
}

std::vector<pid_t> webProcesses() { return webProcesses(getpid()); }

double pssMB(const std::vector<pid_t>& processes) {
  double kB = 0;
  for (pid_t pid : processes) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("Pss:")) kB += std::stod(line.substr(4));
  }
  return kB / 1024;
}

}  // namespace tavi::test
