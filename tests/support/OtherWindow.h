#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace tavi::test {

// A top-level window shown by a separate process (the test_window helper), standing in for the
// presentation program. Closing it ends that process.
class OtherWindow {
 public:
  // `options` go to the helper after the title (see tests/helpers/TestWindow.cpp).
  explicit OtherWindow(const std::string& title, const std::vector<std::string>& options = {});

  // Its X window id; 0 when the helper did not show it in time.
  unsigned long xid() const { return xid_; }
  // Ends the process and waits until its window is gone from the display.
  void close();

 private:
  std::optional<ChildProcess> process_;
  unsigned long xid_ = 0;
};

}  // namespace tavi::test
