#pragma once

#include <filesystem>
#include <string>

#include "outputs/Diag.h"
#include "tests/support/ReadFile.h"

namespace tavi::test {

// The diagnostic lines written while it lives. Diag's file is fixed at its first use in the
// process, possibly inside an earlier test's folder that is gone by now: the folder is made
// again for this test and removed afterwards.
class DiagCapture {
 public:
  DiagCapture() {
    auto missing = Diag::url().parent_path();
    while (!std::filesystem::exists(missing.parent_path())) missing = missing.parent_path();
    if (!std::filesystem::exists(missing)) created_ = missing;
    std::filesystem::create_directories(Diag::url().parent_path());
    start_ = readFile(Diag::url()).size();
  }
  ~DiagCapture() {
    if (!created_.empty()) std::filesystem::remove_all(created_);
  }
  DiagCapture(const DiagCapture&) = delete;
  DiagCapture& operator=(const DiagCapture&) = delete;

  std::string written() const { return readFile(Diag::url()).substr(start_); }

 private:
  std::filesystem::path created_;
  std::size_t start_ = 0;
};

}  // namespace tavi::test
