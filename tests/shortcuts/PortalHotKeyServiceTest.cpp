/*
 * Runs PortalHotKeyService and HotKeys against a fake portal in a child process, over the real
 * session bus. A test starts the portal, tells it through configure what to refuse or assign, and
 * only then starts the keys, since starting them sends the request to bind. Answers arrive later,
 * so tests wait for a visible effect on HotKeys before checking anything else. Further calls to
 * the fake trigger activations and changes, or report what it was asked.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "shortcuts/HotKeys.h"
#include "shortcuts/PortalHotKeyService.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopTools.h"

namespace tavi {
namespace {

using namespace std::chrono_literals;

// What the application asks the portal for: each binding's description and preferred trigger.
std::vector<PortalHotKeyService::Shortcut> table() {
  // The position in this list is the id on both sides: entry 4 reaches the portal as "shortcut-4"
  // and comes back to HotKeys as 4.
  std::vector<PortalHotKeyService::Shortcut> shortcuts;
  for (int id = 0; id < static_cast<int>(HotKeys::bindings.size()); ++id)
    shortcuts.push_back({HotKeys::description(id),
                         PortalHotKeyService::portalTrigger(HotKeys::keyName(id), HotKeys::bindings[id].shift)});
  return shortcuts;
}

// The fake lives in another process: a blocking call to it cannot hold up an answer we wait for.
GVariant* callFake(const char* method, GVariant* parameters, const GVariantType* replyType = nullptr) {
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  g_autoptr(GError) error = nullptr;
  // The caller owns the reply and must free it; it is null if the call failed or took over 5
  // seconds. Floating parameters are consumed by the call.
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.portal.Desktop", "/org/tavi/FakePortal",
                                                "org.tavi.FakePortal", method, parameters, replyType,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  // An ASSERT cannot be used in a function that returns a value, so the test goes on after a
  // failure and callers that read the reply have to check for null.
  EXPECT_NE(reply, nullptr) << method << ": " << (error ? error->message : "");
  return reply;
}

// Call it between startPortal and startKeys. Ids in neither list are left to the fake's normal
// answer.
void configure(const std::vector<std::string>& refuse, const std::map<std::string, std::string>& assign,
               bool cancel = false) {
  GVariantBuilder refused;
  g_variant_builder_init(&refused, G_VARIANT_TYPE("as"));
  for (const auto& id : refuse) g_variant_builder_add(&refused, "s", id.c_str());
  GVariantBuilder assigned;
  g_variant_builder_init(&assigned, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [id, trigger] : assign) g_variant_builder_add(&assigned, "{ss}", id.c_str(), trigger.c_str());
  // g_variant_new ends both builders and takes over their contents, so they need no clearing.
  g_autoptr(GVariant) reply = callFake("Configure", g_variant_new("(asa{ss}b)", &refused, &assigned, cancel));
}

std::vector<std::tuple<std::string, std::string, std::string>> bound() {
  std::vector<std::tuple<std::string, std::string, std::string>> out;
  g_autoptr(GVariant) reply = callFake("Bound", nullptr, G_VARIANT_TYPE("(a(sss))"));
  if (!reply) return out;
  g_autoptr(GVariantIter) iter = nullptr;
  g_variant_get(reply, "(a(sss))", &iter);
  // These point into the reply's own memory. Each round copies them into strings before the reply
  // is freed.
  const char *id, *description, *trigger;
  while (g_variant_iter_next(iter, "(&s&s&s)", &id, &description, &trigger)) out.emplace_back(id, description, trigger);
  return out;
}

std::vector<std::string> names(const HotKeys& keys) {
  std::vector<std::string> out;
  for (int id = 0; id < 8; ++id) out.push_back(keys.name(id));
  return out;
}

class PortalHotKeyServiceTest : public testing::Test {
 protected:
  void startPortal() {
    portal_.emplace(std::vector<std::string>{TAVI_FAKE_PORTAL});
    // This ASSERT leaves only the helper, not the test that called it.
    ASSERT_EQ(portal_->readLine(), "READY") << "the fake portal did not start";
  }
  void startKeys() {
    // The service has to exist first, since HotKeys keeps using it. Calling this again replaces
    // the service, so a test that does so must reset keys_ beforehand.
    service_.emplace(table(), "org.example.TaviTest");
    keys_.emplace(*service_, [this](const Command& c) { commands_.push_back(c); });
    keys_->onOpenWindow = [this] { ++windows_; };
  }

  // Optional, so a test can start and end each part when it wants. Left alone, they go in the safe
  // order: keys, service, portal.
  std::optional<test::ChildProcess> portal_;
  std::optional<PortalHotKeyService> service_;
  std::optional<HotKeys> keys_;
  std::vector<Command> commands_;
  int windows_ = 0;
};

TEST_F(PortalHotKeyServiceTest, BindsAllEightAndShowsWhatTheDesktopAssignedOrRefused) {
  startPortal();
  configure({"shortcut-4"}, {{"shortcut-7", "Meta+W"}});
  startKeys();
  // Before the answer, failed() is empty, just as it would be after full success. The one refusal
  // is what shows that the answer has arrived.
  ASSERT_TRUE(test::waitUntil([&] { return !keys_->failed().empty(); }, 10s)) << "the portal never answered";

  EXPECT_EQ(keys_->failed(), std::vector<std::string>{"Ctrl+Alt+Shift+5"});
  // The refused id 4 keeps its built-in name, and only id 7 takes the trigger the desktop chose.
  EXPECT_EQ(names(*keys_), (std::vector<std::string>{"Ctrl+Alt+1", "Ctrl+Alt+5", "Ctrl+Alt+0", "Ctrl+Alt+Shift+1",
                                                      "Ctrl+Alt+Shift+5", "Ctrl+Alt+Shift+0", "Ctrl+Alt+X", "Meta+W"}));
  // Triggers as the portal is asked for them: modifiers in capitals, the letter keys in lower
  // case. The wanted trigger for id 7 is still CTRL+ALT+m here, although the desktop assigned
  // Meta+W.
  const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
      {"shortcut-0", HotKeys::description(0), "CTRL+ALT+1"},
      {"shortcut-1", HotKeys::description(1), "CTRL+ALT+5"},
      {"shortcut-2", HotKeys::description(2), "CTRL+ALT+0"},
      {"shortcut-3", HotKeys::description(3), "CTRL+ALT+SHIFT+1"},
      {"shortcut-4", HotKeys::description(4), "CTRL+ALT+SHIFT+5"},
      {"shortcut-5", HotKeys::description(5), "CTRL+ALT+SHIFT+0"},
      {"shortcut-6", HotKeys::description(6), "CTRL+ALT+x"},
      {"shortcut-7", HotKeys::description(7), "CTRL+ALT+m"},
  };
  EXPECT_EQ(bound(), expected) << "one request with every shortcut";
}

TEST_F(PortalHotKeyServiceTest, ActivationsBecomeCommandsAndChangesRename) {
  startPortal();
  configure({"shortcut-4"}, {});
  startKeys();
  ASSERT_TRUE(test::waitUntil([&] { return !keys_->failed().empty(); }, 10s)) << "the portal never answered";

  // Ids 1 and 6 give commands, 7 gives a window request, and the two unknown names give nothing.
  // Id 6 comes last so that its command marks the end of the batch.
  for (const char* id : {"shortcut-1", "shortcut-99", "other", "shortcut-7", "shortcut-6"}) {
    g_autoptr(GVariant) reply = callFake("Activate", g_variant_new("(s)", id));
  }
  ASSERT_TRUE(test::waitUntil([&] { return commands_.size() == 2; }, 10s));
  EXPECT_EQ(commands_, (std::vector<Command>{command::Adjust{5}, command::Finish{}}))
      << "unknown ones do nothing";
  // Needs no wait of its own: shortcut-7 was activated before shortcut-6, whose command has
  // already arrived.
  EXPECT_EQ(windows_, 1);

  // The teacher changed triggers in the desktop's settings, and gave the refused one its own.
  {
    g_autoptr(GVariant) a = callFake("Change", g_variant_new("(ss)", "shortcut-0", "Alt+F1"));
    g_autoptr(GVariant) b = callFake("Change", g_variant_new("(ss)", "shortcut-4", "Ctrl+Alt+Shift+5"));
  }
  // The two changes arrive separately, so wait for both: the repaired id 4 empties the failed
  // list, and id 0 gets its new name.
  ASSERT_TRUE(test::waitUntil([&] { return keys_->failed().empty() && keys_->name(0) == "Alt+F1"; }, 10s));
  EXPECT_EQ(keys_->name(1), "Ctrl+Alt+5") << "a change names only what changed";
}

TEST_F(PortalHotKeyServiceTest, EverythingFailsWhenTheTeacherCancelsOrThereIsNoPortal) {
  const std::vector<std::string> all = {"Ctrl+Alt+1",       "Ctrl+Alt+5",       "Ctrl+Alt+0", "Ctrl+Alt+Shift+1",
                                        "Ctrl+Alt+Shift+5", "Ctrl+Alt+Shift+0", "Ctrl+Alt+X", "Ctrl+Alt+M"};
  // Without a portal first: a fake just ended may still hold the name for a moment.
  for (bool withPortal : {false, true}) {
    SCOPED_TRACE(withPortal ? "cancelled" : "no portal");
    // Taken down from the user inwards: HotKeys lets go of the service, the service closes its
    // session, and only then does the portal end.
    keys_.reset();
    service_.reset();
    portal_.reset();
    if (withPortal) {
      startPortal();
      configure({}, {}, true);
    }
    startKeys();
    // Both cases must end the same way, with all eight reported as failed, rather than leave
    // shortcuts that look usable but never fire.
    ASSERT_TRUE(test::waitUntil([&] { return keys_->failed().size() == 8; }, 10s));
    EXPECT_EQ(keys_->failed(), all);
  }
}

TEST_F(PortalHotKeyServiceTest, ClosesItsSessionWhenGone) {
  startPortal();
  // Nothing is refused here, so failed() could not show that the answer came. The new name for id
  // 0 serves as the sign instead.
  configure({}, {{"shortcut-0", "Meta+1"}});
  startKeys();
  ASSERT_TRUE(test::waitUntil([&] { return keys_->name(0) == "Meta+1"; }, 10s)) << "the portal never answered";
  keys_.reset();
  // The portal is kept running, because it is the one asked whether the session was closed.
  service_.reset();
  // The closing reaches another process, so it is polled for. A missing reply counts as not
  // closed.
  EXPECT_TRUE(test::waitUntil([] {
    g_autoptr(GVariant) reply = callFake("Closed", nullptr, G_VARIANT_TYPE("(b)"));
    gboolean closed = FALSE;
    if (reply) g_variant_get(reply, "(b)", &closed);
    return closed == TRUE;
  }, 10s));
}

}  // namespace
}  // namespace tavi
