#pragma once

#include <memory>

#include "tests/support/GtkTest.h"
#include "tests/support/OtherWindow.h"

namespace tavi::test {

// Base of tests that need another program in front, as the presentation program is during a
// lecture: each test starts with a window of a separate process active.
class OtherProgramTest : public GtkTest {
 protected:
  void SetUp() override;

  std::unique_ptr<OtherWindow> presentation_;
};

}  // namespace tavi::test
