#include "tests/support/OtherWindow.h"

#include "tests/support/DesktopTools.h"

namespace tavi::test {

OtherWindow::OtherWindow(const std::string& title, const std::vector<std::string>& options)
    : process_(std::in_place, [&] {
        std::vector<std::string> argv{TAVI_TEST_WINDOW, title};
        argv.insert(argv.end(), options.begin(), options.end());
        return argv;
      }()) {
  const std::string line = process_->readLine();
  xid_ = line.empty() ? 0 : std::stoul(line);
}

void OtherWindow::close() {
  process_.reset();
  // The server destroys the windows of a client that went away a little later.
  const std::string id = std::to_string(xid_);
  if (xid_ != 0) waitUntil([&id] { return !runTool({"xprop", "-id", id, "WM_NAME"}); });
}

}  // namespace tavi::test
