#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/FileWrite.h"
#include "lecture/PngWriter.h"

namespace tavi::test {

// Keeps what it was asked to draw, and writes a stand-in file so a caller's file checks still see
// one; `fails` makes it refuse.
class FakePngWriter final : public PngWriter {
 public:
  struct Call {
    std::string svg;
    std::filesystem::path file;
    double scale = 0;
  };

  bool write(const std::string& svg, const std::filesystem::path& file, double scale) override {
    calls.push_back({svg, file, scale});
    return !fails && writeFileAtomically(file, "PNG of " + file.filename().string());
  }

  bool fails = false;
  std::vector<Call> calls;
};

}  // namespace tavi::test
