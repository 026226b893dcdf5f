// Before the X11 headers, whose None and Bool macros break GoogleTest's declarations.
#include <gtest/gtest.h>

#include "shortcuts/X11HotKeyService.h"

#include <gdk/gdkx.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shortcuts/HotKeys.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/GtkTest.h"
#include "tests/support/OtherProgramTest.h"

namespace tavi {
namespace {

constexpr unsigned kCtrlAlt = ControlMask | Mod1Mask;
// Under the harness's keymap Num Lock is Mod2.
const std::vector<unsigned> kLockStates = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// A second connection to the display: to the X server that is another client, like another
// program holding shortcuts.
class OtherXClient {
 public:
  OtherXClient() : display_(gdk_display_open(gdk_display_get_name(gdk_display_get_default()))) {}
  ~OtherXClient() { gdk_display_close(display_); }
  OtherXClient(const OtherXClient&) = delete;
  OtherXClient& operator=(const OtherXClient&) = delete;

  // False when the server refuses, because some client holds the combination already.
  bool grab(int code, unsigned modifiers) const {
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display_);
    gdk_x11_display_error_trap_push(display_);
    XGrabKey(xdisplay, code, modifiers, DefaultRootWindow(xdisplay), False, GrabModeAsync, GrabModeAsync);
    return gdk_x11_display_error_trap_pop(display_) == 0;
  }

 private:
  GdkDisplay* display_;
};

// Turns lock keys on for its lifetime, and checks that they are.
class LocksOn {
 public:
  explicit LocksOn(std::vector<std::string> keys) : keys_(std::move(keys)) {
    toggle();
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    for (const std::string& key : keys_) {
      auto on = key == "Num_Lock" ? gdk_keymap_get_num_lock_state : gdk_keymap_get_caps_lock_state;
      EXPECT_TRUE(test::waitUntil([&] { return on(keymap); })) << key << " did not turn on";
    }
  }
  ~LocksOn() { toggle(); }
  LocksOn(const LocksOn&) = delete;
  LocksOn& operator=(const LocksOn&) = delete;

 private:
  void toggle() const {
    for (const std::string& key : keys_) EXPECT_TRUE(test::runTool({"xdotool", "key", key}));
  }

  std::vector<std::string> keys_;
};

// Presses keys the way a user would, with xdotool, while another program's window has the keyboard.
class X11HotKeyServiceTest : public test::OtherProgramTest {
 protected:
  // Presses the keys and waits until `received` holds `count` of them.
  template <typename Received>
  static void pressUntil(const std::string& keys, const Received& received, std::size_t count) {
    ASSERT_TRUE(test::runTool({"xdotool", "key", keys}));
    EXPECT_TRUE(test::waitUntil([&] { return received.size() >= count; })) << keys << " did not arrive";
  }
};

// The keys of each binding, in binding order.
const std::vector<std::string> kBindingKeys = {"ctrl+alt+1",       "ctrl+alt+5",       "ctrl+alt+0",
                                               "ctrl+alt+shift+1", "ctrl+alt+shift+5", "ctrl+alt+shift+0",
                                               "ctrl+alt+x",       "ctrl+alt+m"};

void registerAll(X11HotKeyService& service) {
  for (int id = 0; id < static_cast<int>(HotKeys::bindings.size()); ++id)
    ASSERT_TRUE(service.registerHotKey(HotKeys::bindings[id].code, HotKeys::bindings[id].shift, id))
        << HotKeys::bindings[id].name;
}

TEST_F(X11HotKeyServiceTest, EachCombinationArrivesOnceAsItsId) {
  X11HotKeyService service;
  std::vector<int> pressed;
  service.onPress = [&](int id) { pressed.push_back(id); };
  registerAll(service);

  std::vector<int> expected;
  for (int id = 0; id < static_cast<int>(kBindingKeys.size()); ++id) {
    expected.push_back(id);
    pressUntil(kBindingKeys[id], pressed, expected.size());
  }
  EXPECT_EQ(pressed, expected);
}

TEST_F(X11HotKeyServiceTest, LockKeysDoNotGetInTheWay) {
  const std::vector<std::vector<std::string>> cases = {{"Num_Lock"}, {"Caps_Lock"}, {"Num_Lock", "Caps_Lock"}};
  X11HotKeyService service;
  std::vector<int> pressed;
  service.onPress = [&](int id) { pressed.push_back(id); };
  registerAll(service);

  for (const auto& locks : cases) {
    SCOPED_TRACE(locks.size() == 2 ? "both locks" : locks[0]);
    pressed.clear();
    LocksOn on(locks);
    pressUntil("ctrl+alt+shift+5", pressed, 1);
    pressUntil("ctrl+alt+0", pressed, 2);
    EXPECT_EQ(pressed, (std::vector<int>{4, 2}));
  }
}

TEST_F(X11HotKeyServiceTest, CombinationHeldElsewhereFailsAloneAndIsLetGoWhole) {
  // The other program holds Ctrl+Alt+5 without lock keys only, so ours is refused in one
  // lock state and granted in the others.
  OtherXClient holder;
  ASSERT_TRUE(holder.grab(HotKeys::bindings[1].code, kCtrlAlt));

  X11HotKeyService service;
  std::vector<std::optional<Command>> received;  // absent: the control window was asked for
  HotKeys keys(service, [&](const Command& c) { received.push_back(c); });
  keys.onOpenWindow = [&] { received.push_back(std::nullopt); };
  EXPECT_EQ(keys.failed(), std::vector<std::string>{"Ctrl+Alt+5"});

  std::vector<std::optional<Command>> expected;
  for (int id : {0, 2, 3, 4, 5, 6, 7}) {
    expected.push_back(HotKeys::bindings[id].command);
    pressUntil(kBindingKeys[id], received, expected.size());
  }
  EXPECT_EQ(received, expected);

  // Nothing of the refused combination stays ours: a lock state we had been granted would
  // take those presses away from the program in front for nothing.
  for (unsigned locks : {LockMask, Mod2Mask, LockMask | Mod2Mask})
    EXPECT_TRUE(holder.grab(HotKeys::bindings[1].code, kCtrlAlt | locks)) << "locks " << locks;
}

class X11HotKeyReleaseTest : public test::GtkTest {};

TEST_F(X11HotKeyReleaseTest, UnregisteringAndDestroyingReleaseEveryLockState) {
  OtherXClient other;
  const int one = HotKeys::bindings[0].code;
  const int five = HotKeys::bindings[4].code;
  {
    X11HotKeyService service;
    ASSERT_TRUE(service.registerHotKey(one, false, 0));
    ASSERT_TRUE(service.registerHotKey(five, true, 4));
    for (unsigned locks : kLockStates) EXPECT_FALSE(other.grab(one, kCtrlAlt | locks)) << "held, locks " << locks;

    service.unregisterHotKey(0);
    for (unsigned locks : kLockStates) EXPECT_TRUE(other.grab(one, kCtrlAlt | locks)) << "released, locks " << locks;
    EXPECT_FALSE(other.grab(five, kCtrlAlt | ShiftMask)) << "the other combination stays held";
  }
  for (unsigned locks : kLockStates)
    EXPECT_TRUE(other.grab(five, kCtrlAlt | ShiftMask | locks)) << "released at destruction, locks " << locks;
}

}  // namespace
}  // namespace tavi
