#pragma once

#include <gtest/gtest.h>

namespace tavi::test {

// Base of tests that open windows. GTK is initialised once per process, on the display the
// harness exports; without one the test fails instead of silently testing nothing.
class GtkTest : public testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace tavi::test
