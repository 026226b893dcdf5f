#include "tests/support/MainLoop.h"

#include <glib.h>

namespace tavi::test {

bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  bool expired = false;
  // The timer also wakes the blocking iteration when nothing else happens.
  guint timer = g_timeout_add(
      static_cast<guint>(timeout.count()),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  // The answer that ended the wait is the one returned: asked again, a condition that held for a
  // moment (a window between two moves) could already have changed.
  bool reached = false;
  while (!(reached = done()) && !expired) g_main_context_iteration(nullptr, TRUE);
  if (!expired) g_source_remove(timer);
  return reached;
}

}  // namespace tavi::test
