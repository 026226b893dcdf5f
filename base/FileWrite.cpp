#include "base/FileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "base/RegularFile.h"

namespace tavi {

namespace {

constexpr mode_t fileMode = 0666;
constexpr int appendFlags = O_WRONLY | O_APPEND | O_CREAT;

// One open descriptor, closed with the object.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(-1); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes it now; false when the close reports that the bytes did not reach the file.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A new file beside `path` under a name no other file has; mkstemp would make it 0600 whatever
// the umask says.
std::pair<int, std::string> createTemporary(const std::filesystem::path& path) {
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = path.string() + ".tmp-";
    for (int i = 0; i < 6; ++i) name += letters[pick(random)];
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileMode);
    if (fd >= 0) return {fd, name};
    if (errno != EEXIST) break;
  }
  return {-1, {}};
}

// Whether the bytes would take the open file past `limit`; an empty file takes any.
bool overLimit(int fd, std::size_t bytes, std::uintmax_t limit) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) + bytes > limit;
}

// Moves the open file aside, unless another program has done so since it was opened.
void rotate(const std::filesystem::path& path, int fd) {
  struct stat opened {}, named {};
  if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
      opened.st_ino == named.st_ino)
    ::rename(path.c_str(), (path.string() + ".1").c_str());
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  auto [fd, tmp] = createTemporary(path);
  if (fd < 0) return false;
  Descriptor file(fd);
  bool ok = writeAll(file.get(), bytes) && ::fsync(file.get()) == 0;
  ok = file.close() && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}

void appendOrCreate(const std::filesystem::path& path, std::string_view bytes) {
  // Created by the open itself: a file made by a rename would replace what another program
  // appended in the meantime.
  Descriptor file(openRegularFile(path, appendFlags, fileMode));
  if (file.ok()) writeAll(file.get(), bytes);
}

void appendRotating(const std::filesystem::path& path, std::string_view bytes, std::uintmax_t limit) {
  Descriptor file(openRegularFile(path, appendFlags, fileMode));
  if (!file.ok()) return;
  if (overLimit(file.get(), bytes.size(), limit)) {
    rotate(path, file.get());
    file.reset(openRegularFile(path, appendFlags, fileMode));
    // A file that could not be moved aside takes no more.
    if (!file.ok() || overLimit(file.get(), bytes.size(), limit)) return;
  }
  writeAll(file.get(), bytes);
}

bool makePrivateFile(const std::filesystem::path& path) {
  Descriptor file(openRegularFile(path, O_WRONLY | O_CREAT, 0600));
  struct stat info {};
  if (!file.ok() || ::fstat(file.get(), &info) != 0) return false;
  return (info.st_mode & 077) == 0 || ::fchmod(file.get(), info.st_mode & 0700) == 0;
}

}  // namespace tavi
