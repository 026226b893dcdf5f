/*
 * Initialises GTK through a function-local static, so later tests reuse the first result, even a
 * failure.
 */
#include "tests/support/GtkTest.h"

#include <gtk/gtk.h>

namespace tavi::test {

void GtkTest::SetUp() {
  static const bool ready = gtk_init_check(nullptr, nullptr);
  ASSERT_TRUE(ready) << "GTK found no display: run the tests under scripts/harness.sh";
}

}  // namespace tavi::test
