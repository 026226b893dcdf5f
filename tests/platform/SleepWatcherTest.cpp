#include "platform/SleepWatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace tavi {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

GVariant* callBus(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
                  const char* method, GVariant* parameters, const GVariantType* replyType = nullptr) {
  g_autoptr(GError) error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, destination, path, interface, method, parameters, replyType,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  EXPECT_NE(reply, nullptr) << method << ": " << (error ? error->message : "");
  return reply;
}

GVariant* callDriver(GDBusConnection* bus, const char* interface, const char* method, GVariant* parameters,
                     const GVariantType* replyType) {
  return callBus(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", interface, method, parameters, replyType);
}

// A message bus of the test's own standing in for the system bus, with tests/fakes/FakeLogind on
// it and a connection for the test to act as any other program on the bus.
class SleepWatcherTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string address = daemon_.readLine();
    ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
    systemBus_.emplace("DBUS_SYSTEM_BUS_ADDRESS", address);
    logind_.emplace(std::vector<std::string>{TAVI_FAKE_LOGIND});
    ASSERT_EQ(logind_->readLine(), "READY") << "the fake logind did not start";
    client_ = GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    ASSERT_TRUE(client_);
  }

  // Starts the watcher and waits until the bus routes logind's signal to it: a signal sent
  // before then would be lost, not late.
  void watch() {
    watcher_.emplace();
    watcher_->onWake = [this] { ++wakes_; };
    ASSERT_TRUE(test::waitUntil([this] { return busRoutesPrepareForSleep(); }));
  }

  // Has logind emit the signal; it is on its way to the watcher when this returns.
  void logindSends(bool sleeping) {
    g_autoptr(GVariant) reply =
        callBus(client_.get(), kLogind, kLogindPath, kManager, "EmitPrepareForSleep", g_variant_new("(b)", sleeping));
  }

  // The same signal from the test's connection, to everyone or to one connection only.
  void impostorSendsWake(const char* destination) {
    g_dbus_connection_emit_signal(client_.get(), destination, kLogindPath, kManager, "PrepareForSleep",
                                  g_variant_new("(b)", FALSE), nullptr);
  }

  // Connections on the bus other than the test's and logind's: the watcher's.
  std::vector<std::string> otherConnections() {
    g_autoptr(GVariant) owner =
        callDriver(client_.get(), "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", kLogind),
                   G_VARIANT_TYPE("(s)"));
    g_autoptr(GVariant) names =
        callDriver(client_.get(), "org.freedesktop.DBus", "ListNames", nullptr, G_VARIANT_TYPE("(as)"));
    std::vector<std::string> others;
    if (!owner || !names) return others;
    const char* logindOwner = nullptr;
    g_variant_get(owner, "(&s)", &logindOwner);
    g_autofree const char** list = nullptr;
    g_variant_get(names, "(^a&s)", &list);
    for (const char** name = list; *name; ++name) {
      const std::string n = *name;
      if (n[0] == ':' && n != logindOwner && n != g_dbus_connection_get_unique_name(client_.get()))
        others.push_back(n);
    }
    return others;
  }

  // Waits for the first wake, then a little longer for any that should not have come.
  int settledWakes() {
    test::waitUntil([this] { return wakes_ > 0; });
    test::waitUntil([this] { return wakes_ > 1; }, std::chrono::milliseconds(250));
    return wakes_;
  }

 private:
  bool busRoutesPrepareForSleep() {
    g_autoptr(GVariant) reply = callDriver(client_.get(), "org.freedesktop.DBus.Debug.Stats", "GetAllMatchRules",
                                           nullptr, G_VARIANT_TYPE("(a{sas})"));
    g_autofree char* rules = reply ? g_variant_print(reply, FALSE) : nullptr;
    return rules && std::strstr(rules, "member='PrepareForSleep'");
  }

  test::TempDir dir_;
  test::ChildProcess daemon_{{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                              "--address=unix:dir=" + dir_.path().string(), "--print-address=1"}};
  std::optional<test::ScopedEnv> systemBus_;
  std::optional<test::ChildProcess> logind_;
  GObjectPtr<GDBusConnection> client_;
  std::optional<SleepWatcher> watcher_;
  int wakes_ = 0;
};

TEST_F(SleepWatcherTest, WakeIsReportedOnceWhenSleepEnds) {
  watch();
  logindSends(true);
  logindSends(false);
  EXPECT_EQ(settledWakes(), 1);
}

TEST_F(SleepWatcherTest, OnlyLogindCanReportAWake) {
  watch();
  impostorSendsWake(nullptr);
  const std::vector<std::string> watchers = otherConnections();
  ASSERT_EQ(watchers.size(), 1u);
  impostorSendsWake(watchers[0].c_str());
  // Sent after the fakes, so its wake comes last.
  logindSends(false);
  EXPECT_EQ(settledWakes(), 1);
}

TEST(SleepWatcherWithoutBus, StaysSilent) {
  test::TempDir dir;
  test::ScopedEnv noBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string());
  int warnings = 0;
  const guint handler = g_log_set_handler(
      "GLib-GIO", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) { ++*static_cast<int*>(count); }, &warnings);
  {
    SleepWatcher watcher;
    watcher.onWake = [] { FAIL() << "a wake without a bus"; };
    test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
  }
  g_log_remove_handler("GLib-GIO", handler);
  EXPECT_EQ(warnings, 0);
}

}  // namespace
}  // namespace tavi
