// Before the X11 headers, whose None and Bool macros break GoogleTest's declarations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "outputs/LinuxAwakeService.h"

#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "base/Edition.h"
#include "outputs/AwakeSink.h"
#include "platform/Signal.h"
#include "platform/X11Display.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/GtkTest.h"

namespace tavi {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

constexpr const char* kAppName = "Tavi test";
constexpr const char* kAppId = "org.example.TaviAwakeTest";

// One call the fake desktop received; a refused inhibition has cookie 0.
struct Call {
  std::string member;
  guint32 cookie = 0;
  std::string application;
  std::string reason;
  guint32 flags = 0;
  bool operator==(const Call&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Call's namespace; failed
// matches then print readable calls.
void PrintTo(const Call& call, std::ostream* out) {
  *out << call.member << "(cookie " << call.cookie << ", \"" << call.application << "\", \"" << call.reason
       << "\", flags " << call.flags << ")";
}

Call screenSaverInhibit(guint32 cookie, const std::string& reason) {
  return {"org.freedesktop.ScreenSaver.Inhibit", cookie, kAppName, reason};
}
// An undo carries only the cookie. The other fields stay empty, and the comparison covers them
// too.
Call screenSaverUnInhibit(guint32 cookie) { return {"org.freedesktop.ScreenSaver.UnInhibit", cookie}; }

const Snapshot hidden{};
const Snapshot running{.phase = Phase::run, .end = 600, .remain = 10};
const Snapshot ended{.phase = Phase::end, .end = 600};

// Runs tests/fakes/FakeScreenSaver on the harness's session bus and reads back what it received.
class LinuxAwakeServiceTest : public test::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    // Blocks until the fake reports in; a call sent sooner might find nobody on the bus to answer
    // it.
    ASSERT_EQ(desktop_.readLine(), "READY") << "the fake screen saver did not start";
  }

  std::vector<Call> calls() {
    g_autoptr(GVariant) reply = callDesktop("GetCalls", nullptr, G_VARIANT_TYPE("(a(sussu))"));
    std::vector<Call> result;
    // The failure was already recorded by callDesktop, so an empty list is enough here.
    if (!reply) return result;
    g_autoptr(GVariantIter) list = nullptr;
    g_variant_get(reply, "(a(sussu))", &list);
    const char *member = nullptr, *application = nullptr, *reason = nullptr;
    guint32 cookie = 0, flags = 0;
    // The & in the format borrows the strings from the reply, which outlives the loop; Call's
    // std::string members make the copies.
    while (g_variant_iter_next(list, "(&su&s&su)", &member, &cookie, &application, &reason, &flags))
      result.push_back({member, cookie, application, reason, flags});
    return result;
  }

  // Releases are sent without waiting for the answer, so they may still be on their way.
  std::vector<Call> callsOnceThereAre(std::size_t count) {
    std::vector<Call> seen;
    // On a timeout the last list read is returned as it is, so the caller's matcher shows what is
    // missing. Surplus calls are returned as well and fail the match.
    test::waitUntil([&] { return (seen = calls()).size() >= count; });
    return seen;
  }

  // The call waits for its reply, so the fake has switched before the test goes on.
  void refuse(bool refusing) { g_autoptr(GVariant) reply = callDesktop("SetRefuse", g_variant_new("(b)", refusing)); }

 private:
  // The caller owns the reply and must unref it. A failed call is recorded as a test failure and
  // gives null; floating parameters are consumed by the call.
  GVariant* callDesktop(const char* method, GVariant* parameters, const GVariantType* replyType = nullptr) {
    g_autoptr(GError) error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.ScreenSaver",
                                                  "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                                                  method, parameters, replyType, G_DBUS_CALL_FLAGS_NONE, 5000,
                                                  nullptr, &error);
    EXPECT_NE(reply, nullptr) << method << ": " << (error ? error->message : "");
    return reply;
  }

  // Started while the fixture is built, before SetUp waits for its READY. Each test gets a fake of
  // its own, which is why cookies can be expected to begin at 1000.
  test::ChildProcess desktop_{{TAVI_FAKE_SCREENSAVER}};
  GObjectPtr<GDBusConnection> bus_ =
      GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
};

TEST_F(LinuxAwakeServiceTest, HoldInhibitsWithTheReasonAndReleaseUnInhibitsThatCookie) {
  LinuxAwakeService service(kAppName, nullptr, nullptr);
  const auto id = service.hold("Practice running");
  ASSERT_TRUE(id.has_value());
  // No waiting needed here: hold has its cookie by the time it returns, so the call has arrived.
  EXPECT_THAT(calls(), ElementsAre(screenSaverInhibit(1000, "Practice running")));

  service.release(*id);
  EXPECT_THAT(callsOnceThereAre(2),
              ElementsAre(screenSaverInhibit(1000, "Practice running"), screenSaverUnInhibit(1000)));
}

TEST_F(LinuxAwakeServiceTest, PracticeInhibitsOnceUntilHidden) {
  AwakeSink sink(std::make_shared<LinuxAwakeService>(kAppName, nullptr, nullptr));
  sink.receive(running, Cue{CueKind::start, 0, std::nullopt});
  sink.receive(running, std::nullopt);
  // The end phase keeps the hold. Only the first hidden snapshot releases it, and the second must
  // not send another undo, so five snapshots make two calls.
  sink.receive(ended, Cue{CueKind::end, 600, std::nullopt});
  sink.receive(hidden, std::nullopt);
  sink.receive(hidden, std::nullopt);

  const std::string reason = Edition::current().awakeName();
  EXPECT_THAT(callsOnceThereAre(2), ElementsAre(screenSaverInhibit(1000, reason), screenSaverUnInhibit(1000)));
}

// Without an application or a display the screen saver is the only channel, so its refusal is
// the service's.
TEST_F(LinuxAwakeServiceTest, RefusedInhibitIsRetriedOnTheNextSnapshot) {
  AwakeSink sink(std::make_shared<LinuxAwakeService>(kAppName, nullptr, nullptr));
  refuse(true);
  sink.receive(running, std::nullopt);
  EXPECT_FALSE(sink.held());

  refuse(false);
  sink.receive(running, std::nullopt);
  EXPECT_TRUE(sink.held());
  sink.receive(hidden, std::nullopt);

  const std::string reason = Edition::current().awakeName();
  // The refused attempt is recorded with cookie 0 and uses up no number, so the retry gets 1000.
  EXPECT_THAT(callsOnceThereAre(3), ElementsAre(screenSaverInhibit(0, reason), screenSaverInhibit(1000, reason),
                                                screenSaverUnInhibit(1000)));
}

TEST_F(LinuxAwakeServiceTest, ApplicationsServiceAlsoInhibitsIdleThroughTheSessionManager) {
  // The service as the application makes it. The application really runs, since only the end of
  // a run takes it off the bus again; GTK finds the session manager (the fake) as it starts.
  auto app = GObjectPtr<GtkApplication>::adopt(gtk_application_new(kAppId, G_APPLICATION_NON_UNIQUE));
  bool held = false;
  std::vector<Call> seen;
  auto activated = connectSignal(app.get(), "activate", [&](GApplication* application) {
    // Made inside activate, when the application has started up and its session manager is known.
    LinuxAwakeService service(GTK_APPLICATION(application));
    const auto id = service.hold("Practice running");
    held = id.has_value();
    if (id) service.release(*id);
    // Read inside the handler, since with no window open the run ends once it returns. Four calls
    // are two inhibitions and their two undos.
    seen = callsOnceThereAre(4);
  });
  EXPECT_EQ(g_application_run(G_APPLICATION(app.get()), 0, nullptr), 0);

  EXPECT_TRUE(held);
  const Call namedInhibit{"org.freedesktop.ScreenSaver.Inhibit", 1000, Edition::current().appName(),
                          "Practice running"};
  // The session manager is given the application's id, where the screen saver gets its display
  // name.
  const Call sessionInhibit{"org.gnome.SessionManager.Inhibit", 1001, kAppId, "Practice running",
                            GTK_APPLICATION_INHIBIT_IDLE};
  // The order between the two channels is left open; the cookies still tie each undo to its own
  // inhibition.
  EXPECT_THAT(seen, UnorderedElementsAre(namedInhibit, sessionInhibit, screenSaverUnInhibit(1000),
                                         Call{"org.gnome.SessionManager.Uninhibit", 1001}));
}

// Sets the X screen saver to start after one idle second, and puts the server's settings back.
class QuickScreenSaver {
 public:
  explicit QuickScreenSaver(Display* xdisplay) : xdisplay_(xdisplay) {
    // The old settings must be read before they are replaced, as the destructor restores them.
    XGetScreenSaver(xdisplay_, &timeout_, &interval_, &blanking_, &exposures_);
    XSetScreenSaver(xdisplay_, 1, 0, DontPreferBlanking, AllowExposures);
    // Restarts the idle count, so time that passed before the test does not count towards the one
    // second.
    XResetScreenSaver(xdisplay_);
    // Xlib buffers requests; the sync makes sure the server has handled them before the test
    // starts timing.
    XSync(xdisplay_, False);
  }
  ~QuickScreenSaver() {
    XSetScreenSaver(xdisplay_, timeout_, interval_, blanking_, exposures_);
    // Ends a screen saver that is still showing, so a later test starts from an inactive one.
    XForceScreenSaver(xdisplay_, ScreenSaverReset);
    XSync(xdisplay_, False);
  }

  bool active() const {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(xdisplay_, DefaultRootWindow(xdisplay_), info);
    const bool on = info->state == ScreenSaverOn;
    XFree(info);
    return on;
  }

 private:
  // Not owned: the display must stay open longer than this object.
  Display* xdisplay_;
  int timeout_ = 0, interval_ = 0, blanking_ = 0, exposures_ = 0;
};

TEST_F(LinuxAwakeServiceTest, XScreenSaverAloneCountsAsHeldAndIsResumedOnRelease) {
  GdkDisplay* display = defaultX11Display();
  ASSERT_NE(display, nullptr);
  // Declared before the service, so the server's settings are put back only after the service is
  // gone.
  QuickScreenSaver saver(GDK_DISPLAY_XDISPLAY(display));
  refuse(true);
  LinuxAwakeService service(kAppName, nullptr, display);

  const auto id = service.hold("Practice running");
  ASSERT_TRUE(id.has_value()) << "the X server's screen saver took the hold";
  // The timeout is one second, so 1.5 seconds without a start show that the hold works. The wait
  // is expected to fail.
  EXPECT_FALSE(test::waitUntil([&] { return saver.active(); }, std::chrono::milliseconds(1500)));

  service.release(*id);
  // With the hold gone, one idle second is enough to start it; three leave some margin.
  EXPECT_TRUE(test::waitUntil([&] { return saver.active(); }, std::chrono::seconds(3)));
  // The refused inhibition is not undone.
  EXPECT_THAT(calls(), ElementsAre(screenSaverInhibit(0, "Practice running")));
}

}  // namespace
}  // namespace tavi
