#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

namespace tavi::test {

// What a PulseAudio sink of the harness plays, recorded from its monitor by parec as mono 32-bit
// float samples at `rate`, from construction until destruction.
class SinkRecording {
 public:
  static constexpr double rate = 48000;

  explicit SinkRecording(const std::string& monitor = "testsink.monitor")
      : parec_({"parec", "-d", monitor, "--raw", "--format=float32le", "--rate=48000", "--channels=1",
                "--latency-msec=20", file_.string()}) {}

  // Samples recorded so far.
  std::size_t length() const {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file_, error);
    return error ? 0 : bytes / sizeof(float);
  }
  std::vector<float> samples() const {
    const std::string bytes = readFile(file_);
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
  }

 private:
  TempDir dir_;
  std::filesystem::path file_ = dir_ / "sink.raw";
  ChildProcess parec_;
};

}  // namespace tavi::test
