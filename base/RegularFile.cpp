#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavi {

int openRegularFile(const std::filesystem::path& path, int flags, mode_t mode) {
  // Without O_NONBLOCK opening a FIFO waits for its other end, on the main thread; on a regular
  // file the flag changes nothing.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
  ::close(fd);
  return -1;
}

}  // namespace tavi
