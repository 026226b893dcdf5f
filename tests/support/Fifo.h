#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace tavi::test {

// A FIFO at a path where the program expects a file, and a guard for code that must not wait on
// it: a call still blocked after the limit is released by opening both ends, so a regression
// fails instead of hanging the test.
class Fifo {
 public:
  explicit Fifo(std::filesystem::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path_.string());
  }
  ~Fifo() {
    if (ends_ >= 0) ::close(ends_);
  }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  // Runs `call` on a thread, with nothing at the FIFO's other end; true when it returned in time.
  bool returnsWithin(const std::function<void()>& call, std::chrono::seconds limit = std::chrono::seconds(10)) {
    std::packaged_task<void()> task(call);
    auto done = task.get_future();
    std::jthread thread(std::move(task));
    if (done.wait_for(limit) == std::future_status::ready) return true;
    openBothEnds();
    return false;
  }

  // Holds both ends open, as a program reading the FIFO would: an open for writing or reading
  // then succeeds at once.
  void openBothEnds() {
    if (ends_ < 0) ends_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }

  // The bytes written into the FIFO while both ends were held, read without waiting.
  std::string written() {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; ends_ >= 0 && (n = ::read(ends_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
  }

 private:
  std::filesystem::path path_;
  int ends_ = -1;
};

}  // namespace tavi::test
