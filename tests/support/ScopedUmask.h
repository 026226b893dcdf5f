#pragma once

#include <sys/stat.h>

namespace tavi::test {

// Sets the process's umask for its lifetime, then puts back the one before.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

// The permission bits of what is at `path` (not following a symbolic link); -1 when nothing is.
inline int modeOf(const char* path) {
  struct stat info {};
  return ::lstat(path, &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

}  // namespace tavi::test
