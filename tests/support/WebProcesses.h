#pragma once

#include <sys/types.h>

#include <vector>

namespace tavi::test {

// The web processes below `parent` (children or, in a sandbox, grandchildren): WebKit names none
// of their pids, so they are found by their command name in /proc.
std::vector<pid_t> webProcesses(pid_t parent);
std::vector<pid_t> webProcesses();

// `root` and every process below it.
std::vector<pid_t> processFamily(pid_t root);

// The resident memory of the processes shared out fairly (PSS), in MB.
double pssMB(const std::vector<pid_t>& processes);

}  // namespace tavi::test
