/*
 * Pins down how long a signal handler lives when it is connected through connectSignal. The
 * fixture's handler holds a shared token, so a use count of 2 means the handler exists and 1 means
 * it was freed. The tests end the connection from either side, by dropping or replacing the handle
 * or by ending the object, and compare the token, the call count and GObject's own warnings.
 */
#include "platform/Signal.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "platform/GObjectPtr.h"
#include "tests/support/GtkTest.h"

namespace tavi {
namespace {

// Counts GObject criticals while alive, such as a disconnect with a stale handler id.
class CriticalCounter {
 public:
  CriticalCounter()
      : handler_(g_log_set_handler(
            "GLib-GObject", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) { ++*static_cast<int*>(count); },
            &count_)) {}
  ~CriticalCounter() { g_log_remove_handler("GLib-GObject", handler_); }
  int count() const { return count_; }

 private:
  // Declared before handler_, so it is zero before the constructor hands out its address.
  int count_ = 0;
  guint handler_;
};

class SignalTest : public test::GtkTest {
 protected:
  // The handler's captures hold this token: its use count shows whether the handler still exists.
  std::shared_ptr<int> token_ = std::make_shared<int>();
  int calls_ = 0;
  // The range runs from 0 to 100 with no page size, which leaves room for a hundred steps of
  // change().
  GObjectPtr<GtkAdjustment> adjustment_ = GObjectPtr<GtkAdjustment>::adopt(gtk_adjustment_new(0, 0, 100, 1, 10, 0));

  SignalConnection countValueChanges() {
    return connectSignal(adjustment_.get(), "value-changed", [this, token = token_](GtkAdjustment*) { ++calls_; });
  }
  // GTK emits "value-changed" only for a value that differs, hence the step of one.
  void change() { gtk_adjustment_set_value(adjustment_.get(), gtk_adjustment_get_value(adjustment_.get()) + 1); }
};

TEST_F(SignalTest, HandlerGetsTheArgumentsAndAnswersTheEmitter) {
  auto label = GObjectPtr<GtkWidget>::adopt(gtk_label_new("x"));
  GtkWidget* seenWidget = nullptr;
  gboolean seenCycling = FALSE;
  auto connection = connectSignal(label.get(), "mnemonic-activate", [&](GtkWidget* widget, gboolean cycling) {
    seenWidget = widget;
    seenCycling = cycling;
    return gboolean{TRUE};
  });
  // The label's own handler would answer FALSE: TRUE can only come from ours.
  EXPECT_TRUE(gtk_widget_mnemonic_activate(label.get(), TRUE));
  EXPECT_EQ(seenWidget, label.get());
  EXPECT_TRUE(seenCycling);
}

TEST_F(SignalTest, DroppingTheHandleDisconnectsAndFreesTheHandler) {
  {
    auto connection = countValueChanges();
    EXPECT_TRUE(connection.connected());
    // One use is the fixture's, the other the handler's copy.
    EXPECT_EQ(token_.use_count(), 2);
    change();
    EXPECT_EQ(calls_, 1);
  }
  EXPECT_EQ(token_.use_count(), 1);
  change();
  EXPECT_EQ(calls_, 1);
}

TEST_F(SignalTest, ObjectGoingFirstFreesTheHandlerAndLeavesAHarmlessHandle) {
  // Finalised, or disposed while someone still holds it (what gtk_widget_destroy does).
  const std::pair<const char*, void (*)(GObjectPtr<GtkAdjustment>&)> endings[] = {
      {"finalised", [](GObjectPtr<GtkAdjustment>& object) { object = {}; }},
      {"disposed", [](GObjectPtr<GtkAdjustment>& object) { g_object_run_dispose(G_OBJECT(object.get())); }},
  };
  for (const auto& [name, end] : endings) {
    SCOPED_TRACE(name);
    CriticalCounter criticals;
    // A fresh object for each ending, since the previous round finalised or disposed the last one.
    adjustment_ = GObjectPtr<GtkAdjustment>::adopt(gtk_adjustment_new(0, 0, 100, 1, 10, 0));
    auto connection = countValueChanges();
    end(adjustment_);
    EXPECT_EQ(token_.use_count(), 1);
    EXPECT_FALSE(connection.connected());
    // Disconnecting again must do nothing: using the stale id would make GObject log a critical,
    // which the counter would show.
    connection.disconnect();
    EXPECT_EQ(criticals.count(), 0);
  }
}

TEST_F(SignalTest, MovedHandleOwnsTheConnection) {
  SignalConnection target;
  {
    auto source = countValueChanges();
    target = std::move(source);
  }
  change();
  EXPECT_EQ(calls_, 1) << "the moved-from handle must not disconnect";

  // The target still holds the first connection here. Were it kept, the next change would count
  // twice and give 3.
  target = countValueChanges();
  change();
  EXPECT_EQ(calls_, 2) << "assigning a new connection drops the old one";
  EXPECT_EQ(token_.use_count(), 2);
}

TEST_F(SignalTest, UnknownSignalConnectsNothingAndFreesTheHandler) {
  CriticalCounter criticals;
  auto connection = connectSignal(adjustment_.get(), "no-such-signal", [token = token_](GtkAdjustment*) {});
  // The one message is GObject's warning about the unknown name; a second would mean that the
  // failed connection was used later.
  EXPECT_EQ(criticals.count(), 1);
  EXPECT_FALSE(connection.connected());
  EXPECT_EQ(token_.use_count(), 1);
}

}  // namespace
}  // namespace tavi
