/*
 * Opens another process's window and makes it active before each test body.
 */
#include "tests/support/OtherProgramTest.h"

#include "tests/support/DesktopTools.h"

namespace tavi::test {

void OtherProgramTest::SetUp() {
  GtkTest::SetUp();
  // A fatal assertion only returns from the base SetUp, so it is checked here before going on.
  if (HasFatalFailure()) return;
  presentation_ = std::make_unique<OtherWindow>("presentation");
  ASSERT_NE(presentation_->xid(), 0u) << "the test window did not show";
  ASSERT_TRUE(activate(presentation_->xid()));
}

}  // namespace tavi::test
