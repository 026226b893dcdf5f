/*
 * Checks the tray item from the panel's side: a fake tray runs as a child process, and the tests
 * read the item's menu over the session bus into a tree of entries, turn it into text and compare
 * it with the text of the status menu model. Clicks travel as D-Bus events, or through GTK for the
 * popup menu. The item answers from this process's main loop, so bus calls are asynchronous and
 * their effects must be waited for. The fixture first learns the item's bus name and paths, which
 * reading and clicking depend on. The last test needs a bus without a tray.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BuildConfig.h"
#include "base/Edition.h"
#include "base/MainLoopScheduler.h"
#include "tests/support/AppRig.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/DiagCapture.h"
#include "tests/support/GtkTest.h"
#include "tests/support/MainLoop.h"
#include "tests/support/StatusMenuText.h"
#include "tray/AppIndicatorStatusItem.h"

namespace tavi {
namespace {

using namespace std::chrono_literals;
using test::AppRig;
using testing::Contains;
using testing::ElementsAreArray;
using testing::HasSubstr;

constexpr const char* kNoTray = "트레이 없음 → 창에서 조작";

// One entry of the menu as a panel's tray reads it over com.canonical.dbusmenu.
struct TrayEntry {
  // These defaults stand when a node does not carry the property, so an entry that says nothing
  // counts as enabled and visible.
  int id = 0;
  std::string label;
  std::string type;
  bool enabled = true;
  bool visible = true;
  std::string toggleType;
  // 1 is marked and 0 unmarked; -1 stays on entries that report no state.
  int toggleState = -1;
  // The letter of a Ctrl shortcut.
  std::string key;
  std::vector<TrayEntry> children;
};

// Turns a layout node, an id with properties and boxed children, into an entry, calling itself for
// the submenus.
TrayEntry parseEntry(GVariant* node) {
  TrayEntry entry;
  g_autoptr(GVariant) props = nullptr;
  g_autoptr(GVariant) children = nullptr;
  // The "@" formats hand out new references, which the autoptrs release. The "&s" lookups below
  // only borrow text from props, so it is copied into the entry before props goes.
  g_variant_get(node, "(i@a{sv}@av)", &entry.id, &props, &children);
  const char* text = nullptr;
  gboolean flag = FALSE;
  if (g_variant_lookup(props, "label", "&s", &text)) entry.label = text;
  if (g_variant_lookup(props, "type", "&s", &text)) entry.type = text;
  if (g_variant_lookup(props, "toggle-type", "&s", &text)) entry.toggleType = text;
  if (g_variant_lookup(props, "enabled", "b", &flag)) entry.enabled = flag;
  if (g_variant_lookup(props, "visible", "b", &flag)) entry.visible = flag;
  g_variant_lookup(props, "toggle-state", "i", &entry.toggleState);
  g_autoptr(GVariant) shortcut = g_variant_lookup_value(props, "shortcut", G_VARIANT_TYPE("aas"));
  // Only a single combination of Control and exactly one more key is taken; anything else leaves
  // the key empty, and the comparison with the model then shows it.
  if (shortcut && g_variant_n_children(shortcut) == 1) {
    g_autoptr(GVariant) keys = g_variant_get_child_value(shortcut, 0);
    // Only the array is freed here: the strings in it belong to keys, which must outlive their
    // use.
    g_autofree const char** names = g_variant_get_strv(keys, nullptr);
    if (names[0] && std::string(names[0]) == "Control" && names[1] && !names[2]) entry.key = names[1];
  }
  GVariantIter iter;
  g_variant_iter_init(&iter, children);
  // The iterator returns a new reference for each child, released at the end of the turn. Children
  // arrive boxed in a variant and must be unboxed before they can be parsed.
  while (GVariant* child = g_variant_iter_next_value(&iter)) {
    g_autoptr(GVariant) inner = g_variant_get_variant(child);
    entry.children.push_back(parseEntry(inner));
    g_variant_unref(child);
  }
  return entry;
}

// The entries in the text the model's description uses, so the two compare line by line.
void describe(const std::vector<TrayEntry>& entries, const std::string& indent, std::vector<std::string>& out) {
  for (const TrayEntry& entry : entries) {
    // A hidden entry is left out together with its whole submenu.
    if (!entry.visible) continue;
    StatusMenuLine line{.title = entry.label, .separator = entry.type == "separator", .enabled = entry.enabled};
    if (entry.toggleType == "radio") line.mark = StatusMenuLine::Mark::radio;
    if (entry.toggleType == "checkmark") line.mark = StatusMenuLine::Mark::check;
    line.marked = entry.toggleState == 1;
    line.key = entry.key;
    // The parent's line goes out before its children, which are indented two spaces more, so the
    // order is that of the menu read from top to bottom.
    out.push_back(test::statusMenuLineText(indent, line, !entry.children.empty()));
    describe(entry.children, indent + "  ", out);
  }
}

std::vector<std::string> describe(const std::vector<TrayEntry>& entries) {
  std::vector<std::string> out;
  describe(entries, "", out);
  return out;
}

// Follows the labels down one level at a time; the first of several equal labels wins. Gives null
// when a label is missing or the path is empty. The result points into `entries`, so that vector
// must outlive it.
const TrayEntry* findEntry(const std::vector<TrayEntry>& entries, const std::vector<std::string>& path) {
  const std::vector<TrayEntry>* level = &entries;
  const TrayEntry* found = nullptr;
  for (const std::string& label : path) {
    found = nullptr;
    for (const TrayEntry& entry : *level)
      if (!found && entry.label == label) found = &entry;
    if (!found) return nullptr;
    level = &found->children;
  }
  return found;
}

// Calls a method without blocking the main loop: the item answering it lives in this process.
GVariant* callBus(const char* destination, const char* path, const char* interface, const char* method,
                  GVariant* parameters, const GVariantType* replyType) {
  // Shared between the waiting caller and the callback, which may still run after the wait has
  // given up; on the caller's stack it could be gone by then.
  struct Call {
    GVariant* reply = nullptr;
    std::string error;
    bool done = false;
  };
  auto call = std::make_shared<Call>();
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  g_dbus_connection_call(
      bus, destination, path, interface, method, parameters, replyType, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back the heap-allocated share passed as user data, so it is freed however the
        // callback ends.
        std::unique_ptr<std::shared_ptr<Call>> owner(static_cast<std::shared_ptr<Call>*>(data));
        Call& call = **owner;
        GError* error = nullptr;
        call.reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (error) call.error = error->message;
        g_clear_error(&error);
        call.done = true;
      },
      new std::shared_ptr<Call>(call));
  // The wait is longer than the call's own 5000 ms limit, so an unanswered call normally ends with
  // an error text to print, not with a lapsed wait.
  test::waitUntil([&] { return call->done; }, 10s);
  EXPECT_NE(call->reply, nullptr) << method << ": " << call->error;
  // The reference passes to the caller, who must release it. After a failure the result is null
  // and the test has already been marked as failed.
  return std::exchange(call->reply, nullptr);
}

// Sees, on the session connection's own thread, a menu's Event call arrive and its answer leave.
// The item answers a click at once and carries it out on a later turn of the main loop.
class EventAnswerWatch {
 public:
  // Must exist before the click is sent, or the filter could miss the call. The session bus
  // connection is shared within the process, so the filter sees the item's traffic as well as the
  // test's.
  EventAnswerWatch() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    // The filter may still be running after it is removed, so it owns its share of the state.
    id_ = g_dbus_connection_add_filter(bus_, filter, new std::shared_ptr<State>(state_),
                                       [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
  }
  ~EventAnswerWatch() {
    g_dbus_connection_remove_filter(bus_, id_);
    g_object_unref(bus_);
  }
  EventAnswerWatch(const EventAnswerWatch&) = delete;
  EventAnswerWatch& operator=(const EventAnswerWatch&) = delete;

  bool arrived() const { return state_->call != 0; }
  // Whether the answer left within the limit, waiting without turning the main loop.
  bool answeredWithin(std::chrono::milliseconds limit) const {
    // Turning the loop here could carry out the click, the very thing the test must hold back.
    // Sleeping is enough, because the filter sets the flag from the other thread.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!state_->answered && std::chrono::steady_clock::now() < deadline) g_usleep(1000);
    return state_->answered;
  }

 private:
  struct State {
    // Atomic because the filter writes on the connection's thread while the test reads on its own.
    // 0 means no Event yet, as a D-Bus serial is never zero.
    std::atomic<guint32> call{0};
    std::atomic<bool> answered{false};
  };

  static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    State& state = **static_cast<std::shared_ptr<State>*>(data);
    const GDBusMessageType type = g_dbus_message_get_message_type(message);
    // The call and its answer are paired by serial number. The direction matters: the test sends
    // its click over the same connection, so the call also passes outward and the answer also
    // comes back in, and neither of those may count.
    if (incoming && type == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
        g_strcmp0(g_dbus_message_get_member(message), "Event") == 0)
      state.call = g_dbus_message_get_serial(message);
    else if (!incoming && type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN && state.call != 0 &&
             g_dbus_message_get_reply_serial(message) == state.call)
      state.answered = true;
    // Passes the message on unchanged; returning null would drop it.
    return message;
  }

  GDBusConnection* bus_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  guint id_ = 0;
};

// Asks the bus itself whether a tray has taken the watcher name. A failed call also gives false,
// but callBus has marked the test as failed by then.
bool watcherOwned() {
  g_autoptr(GVariant) reply =
      callBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
              g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"));
  gboolean owned = FALSE;
  if (reply) g_variant_get(reply, "(b)", &owned);
  return owned;
}

// The real parts, the status item over them, and tests/fakes/FakeSNIWatcher standing in for the
// panel's tray: what the test reads and clicks goes through D-Bus as a panel's would.
class AppIndicatorStatusItemTest : public test::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    // The item is made only after the fake tray has printed READY, so there is a tray to register
    // with.
    watcher_.emplace(std::vector<std::string>{TAVI_FAKE_SNI_WATCHER});
    ASSERT_EQ(watcher_->readLine(), "READY") << "the fake tray did not start";
    item_.emplace(rig_.parts(faces_));
    ASSERT_TRUE(test::waitUntil([this] { return registered(); }, 10s)) << "the item never registered";
    g_autoptr(GVariant) reply =
        callBus(service_.c_str(), itemPath_.c_str(), "org.freedesktop.DBus.Properties", "GetAll",
                g_variant_new("(s)", "org.kde.StatusNotifierItem"), G_VARIANT_TYPE("(a{sv})"));
    ASSERT_NE(reply, nullptr);
    // Holds its own reference, since the reply is released when SetUp returns.
    properties_ = g_variant_get_child_value(reply, 0);
    menuPath_ = property("Menu");
    ASSERT_FALSE(menuPath_.empty());
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp stopped at a failed assertion, so the properties
    // may still be null.
    if (properties_) g_variant_unref(properties_);
  }

  // The first registration the tray received: the item's bus name and object path.
  bool registered() {
    // Polled by SetUp: an empty list means not yet. On success it stores the name and path that
    // later calls are addressed to, copied because they are borrowed from the reply.
    g_autoptr(GVariant) reply =
        callBus("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                "GetRegistrations", nullptr, G_VARIANT_TYPE("(a(ss))"));
    if (!reply) return false;
    g_autoptr(GVariantIter) list = nullptr;
    g_variant_get(reply, "(a(ss))", &list);
    const char *service = nullptr, *path = nullptr;
    if (!g_variant_iter_next(list, "(&s&s)", &service, &path)) return false;
    service_ = service;
    itemPath_ = path;
    return true;
  }

  // Reads the snapshot taken in SetUp, so later changes do not show. The second lookup is for
  // values typed as object paths, such as "Menu", which "&s" does not match. A missing property
  // gives an empty string.
  std::string property(const char* name) {
    const char* value = nullptr;
    if (!g_variant_lookup(properties_, name, "&s", &value) && !g_variant_lookup(properties_, name, "&o", &value))
      return {};
    return value;
  }

  // The menu's top entries, and the layout's revision.
  std::vector<TrayEntry> layout(unsigned* revision = nullptr) {
    // Asks for the root (0), at unlimited depth (-1), with an empty name list for all properties.
    // If the call fails, the result is empty and `revision` is left untouched.
    g_autoptr(GVariant) reply =
        callBus(service_.c_str(), menuPath_.c_str(), "com.canonical.dbusmenu", "GetLayout",
                g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), G_VARIANT_TYPE("(u(ia{sv}av))"));
    if (!reply) return {};
    guint32 number = 0;
    g_autoptr(GVariant) root = nullptr;
    g_variant_get(reply, "(u@(ia{sv}av))", &number, &root);
    if (revision) *revision = number;
    return parseEntry(root).children;
  }

  unsigned revision() {
    unsigned number = 0;
    layout(&number);
    return number;
  }

  // Clicks the entry as a panel does when the user picks it.
  void click(const std::vector<std::string>& path) {
    // The id comes from a layout read for this click, so it belongs to the menu on show. The reply
    // only says the click was taken; callers must wait for its effect. A failed assertion leaves
    // this helper but not the calling test.
    const auto entries = layout();
    const TrayEntry* entry = findEntry(entries, path);
    ASSERT_NE(entry, nullptr) << path.back();
    g_autoptr(GVariant) reply =
        callBus(service_.c_str(), menuPath_.c_str(), "com.canonical.dbusmenu", "Event",
                g_variant_new("(isvu)", entry->id, "clicked", g_variant_new_int32(0), guint32(0)), nullptr);
  }

  // Whether the tray shows the menu the parts call for now.
  bool showsTheModel() {
    // A new model is built from the parts on each call, so polling this compares the tray with the
    // state at that moment.
    StatusMenu model(rig_.parts());
    return describe(layout()) == test::describeStatusMenu(model.lines());
  }

  AppRig rig_;
  // The item's redraws come on the real main loop's turns, as in the application.
  MainLoopScheduler loop_;
  StaleFaces faces_{loop_};
  std::optional<test::ChildProcess> watcher_;
  // Declared after the parts, the loop and the fake tray, so it is destroyed before them.
  std::optional<AppIndicatorStatusItem> item_;
  std::string service_, itemPath_, menuPath_;
  GVariant* properties_ = nullptr;
};

TEST_F(AppIndicatorStatusItemTest, RegistersWithTheTrayUnderTheApplicationsIdAndIcon) {
  EXPECT_EQ(property("Id"), build::krBundleId);
  EXPECT_EQ(property("Category"), "ApplicationStatus");
  EXPECT_EQ(property("Status"), "Active");
  EXPECT_EQ(property("IconName"), std::string(build::krBundleId) + "-symbolic");
  EXPECT_EQ(property("Title"), Edition::current().appName());
}

TEST_F(AppIndicatorStatusItemTest, TrayMenuIsTheStatusMenu) {
  const auto entries = layout();
  StatusMenu model(rig_.parts());
  // Compares the whole menu as text; the checks below then look at raw tray values, such as the
  // toggle type, for one line of each kind.
  EXPECT_THAT(describe(entries), ElementsAreArray(test::describeStatusMenu(model.lines())));

  // The kinds of line as the tray reads them.
  const TrayEntry* status = entries.empty() ? nullptr : &entries.front();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->label, loc("실습 없음", "No timer"));
  EXPECT_FALSE(status->enabled);
  const TrayEntry* large = findEntry(entries, {loc("크기", "Size"), loc("크게", "Large")});
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->toggleType, "radio");
  EXPECT_EQ(large->toggleState, 0);
  const TrayEntry* medium = findEntry(entries, {loc("크기", "Size"), loc("보통", "Medium")});
  ASSERT_NE(medium, nullptr);
  EXPECT_EQ(medium->toggleState, 1);
  const TrayEntry* music = findEntry(entries, {loc("실습 플리", "Playlist"), loc("음악 켜기", "Music on")});
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->toggleType, "checkmark");
  EXPECT_EQ(music->toggleState, 1);
  EXPECT_EQ(entries[1].type, "separator");
}

TEST_F(AppIndicatorStatusItemTest, ClickedEntriesActOnTheParts) {
  click({loc("10분 실습 시작", "Start 10 min")});
  // The click is answered before it is carried out, so the effect is awaited. The end is then 10 ×
  // 60 = 600 seconds after the rig's start time.
  ASSERT_TRUE(test::waitUntil([this] { return rig_.engine.snap().phase == Phase::run; }));
  EXPECT_EQ(rig_.engine.snap().end, AppRig::t0 + 600);

  click({loc("크기", "Size"), loc("크게", "Large")});
  ASSERT_TRUE(test::waitUntil([this] { return rig_.overlay->scale() == 1.25; }));

  click({loc("실습 플리", "Playlist"), "   ① Glass"});
  ASSERT_TRUE(test::waitUntil([this] { return rig_.chime->kind() == ChimeKind::glass; }));
  EXPECT_EQ(rig_.settings.string("chime"), "glass");

  click({loc("실습 플리", "Playlist"), loc("음악 켜기", "Music on")});
  ASSERT_TRUE(test::waitUntil([this] { return !rig_.playlist->enabled(); }));

  // The item shows what the choices changed without being told.
  EXPECT_TRUE(test::waitUntil([this] { return showsTheModel(); }));
  const auto entries = layout();
  EXPECT_EQ(findEntry(entries, {loc("크기", "Size"), loc("크게", "Large")})->toggleState, 1);
  EXPECT_EQ(findEntry(entries, {loc("크기", "Size"), loc("보통", "Medium")})->toggleState, 0);
}

// The tray's click is taken, and before the next turn of the loop carries it out, something the menu
// shows changes and the menu is rebuilt: the click must not be lost with the old menu.
TEST_F(AppIndicatorStatusItemTest, AClickTakenJustBeforeTheMenuIsRebuiltStillActs) {
  const auto entries = layout();
  const TrayEntry* start = findEntry(entries, {loc("10분 실습 시작", "Start 10 min")});
  ASSERT_NE(start, nullptr);
  EventAnswerWatch watch;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Sent directly and not through click(), whose wait turns the loop until the reply is back and
  // could carry out the click on the way.
  g_dbus_connection_call(bus, service_.c_str(), menuPath_.c_str(), "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", start->id, "clicked", g_variant_new_int32(0), guint32(0)), nullptr,
                         // With a callback: a call without one asks for no answer.
                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                         [](GObject* source, GAsyncResult* result, gpointer) {
                           // Finishing the call collects the reply so that it is released; the
                           // watch, not this callback, tells the test about the answer.
                           g_autoptr(GVariant) reply =
                               g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                         },
                         nullptr);
  // One source at a time until the turn that answered the click.
  ASSERT_TRUE(test::runMainLoopUntil([&] { return watch.arrived() && watch.answeredWithin(10s); }, 60s))
      << "the item never answered the click";
  // Guards the premise: if practice had already started, the rebuild below would no longer fall
  // between taking the click and acting on it.
  ASSERT_EQ(rig_.engine.snap().phase, Phase::hidden) << "the click was carried out in the turn that took it";

  // Changing the sign-in text forces exactly one rebuild while the click is still pending;
  // practice must start all the same.
  const int builds = item_->rebuildCount();
  rig_.login.status = "YouTube: signed in";
  item_->refresh();
  ASSERT_EQ(item_->rebuildCount(), builds + 1);
  EXPECT_TRUE(test::waitUntil([this] { return rig_.engine.snap().phase == Phase::run; }));
  EXPECT_TRUE(test::waitUntil([this] { return showsTheModel(); }));
}

// A click flips a GTK check item by itself; the mark must stay what the setting is.
TEST_F(AppIndicatorStatusItemTest, ClickingTheMarkedChoiceKeepsItMarked) {
  click({loc("크기", "Size"), loc("보통", "Medium")});
  // Medium is already in force, so the scale cannot show that the click was carried out. The saved
  // setting, absent until then, can.
  ASSERT_TRUE(test::waitUntil([this] { return rig_.settings.value("scale").has_value(); }));
  EXPECT_EQ(rig_.overlay->scale(), 1.0);
  const auto entries = layout();
  EXPECT_EQ(findEntry(entries, {loc("크기", "Size"), loc("보통", "Medium")})->toggleState, 1);
  EXPECT_TRUE(showsTheModel());
}

TEST_F(AppIndicatorStatusItemTest, RefreshRebuildsOnlyWhenSomethingShownChanged) {
  const unsigned before = revision();
  const int builds = item_->rebuildCount();
  // Refreshing the menu must not make the login check its state again; opening the popup menu
  // does, as its own test shows.
  const int checks = rig_.login.refreshes;
  item_->refresh();
  item_->refresh();
  EXPECT_EQ(item_->rebuildCount(), builds);
  EXPECT_EQ(revision(), before);
  EXPECT_EQ(rig_.login.refreshes, checks);

  struct Change {
    const char* name;
    std::function<void(AppRig&)> make;
  };
  // The changes pile up on one rig, so their order matters: the passing minute shows only because
  // the entry before it started a practice.
  const Change changes[] = {
      {"practice",
       [](AppRig& r) {
         r.engine.handle(command::Start{10, std::nullopt});
       }},
      {"a minute passed",
       [](AppRig& r) {
         r.clock->advance(60);
         r.engine.tick();
       }},
      {"scale", [](AppRig& r) { r.overlay->setScale(1.5); }},
      {"music status", [](AppRig& r) { r.playlist->setVideo("dQw4w9WgXcQ", std::nullopt, "Morning Song"); }},
      {"sign-in", [](AppRig& r) { r.login.status = "YouTube: signed in"; }},
      {"screens", [](AppRig& r) { r.displays.change({r.displays.list.front()}); }},
      {"shortcuts",
       [](AppRig& r) {
         r.takeKeys({{14, false}});
       }},
      {"end sound", [](AppRig& r) { r.chime->setKind(ChimeKind::tink); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // Read before the change, so that the wait below has an older revision to compare with.
    const unsigned previous = revision();
    const int count = item_->rebuildCount();
    change.make(rig_);
    item_->refresh();
    // The rebuild is counted as soon as refresh returns, while the new revision reaches the bus
    // later and has to be awaited.
    EXPECT_EQ(item_->rebuildCount(), count + 1);
    EXPECT_TRUE(test::waitUntil([&] { return revision() != previous; }));
    EXPECT_TRUE(showsTheModel());
    // The waits above have turned the loop, so the count after this covers both an unneeded
    // refresh and a rebuild that came late.
    item_->refresh();
    EXPECT_EQ(item_->rebuildCount(), count + 1);
  }
}

TEST_F(AppIndicatorStatusItemTest, PopUpMenuShowsTheMenuOverTheWindow) {
  // Placed where the test says: the window manager does not move a popup window.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  GtkWidget* view = gtk_label_new("control");
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
  gtk_window_move(GTK_WINDOW(window), 200, 150);
  gtk_widget_show_all(window);
  int viewX = 0, viewY = 0;
  // The later positions are measured from the view's origin, so the test goes on only once the
  // window is mapped at the place it asked for.
  ASSERT_TRUE(test::waitUntil([&] {
    if (!gtk_widget_get_mapped(view)) return false;
    gdk_window_get_origin(gtk_widget_get_window(view), &viewX, &viewY);
    return viewX == 200 && viewY == 150;
  }));
  const int checks = rig_.login.refreshes;
  // The pointer over the view, as after a click in the control window.
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  gdk_device_warp(pointer, gdk_screen_get_default(), viewX + 120, viewY + 40);
  // Moving the pointer takes effect through the display server, so the position is read back until
  // it is 200 + 120 = 320 and 150 + 40 = 190.
  ASSERT_TRUE(test::waitUntil([&] {
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return x == viewX + 120 && y == viewY + 40;
  }));

  item_->popUpMenu(view);
  // The menu is attached to the top-level window, not to the view passed in. GTK owns this list,
  // so it is not freed.
  GList* menus = gtk_menu_get_for_attach_widget(window);
  ASSERT_NE(menus, nullptr) << "no menu attached to the window";
  GtkWidget* menu = GTK_WIDGET(g_list_last(menus)->data);
  EXPECT_TRUE(test::waitUntil([&] { return gtk_widget_get_mapped(menu); }));
  // Opening the menu asks the login for its state exactly once.
  EXPECT_EQ(rig_.login.refreshes, checks + 1);
  int menuX = 0, menuY = 0;
  gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(menu)), &menuX, &menuY);
  // Allows 8 pixels for the menu's own placement: with the pointer at 320, from 312 to 328.
  EXPECT_NEAR(menuX, viewX + 120, 8);
  EXPECT_NEAR(menuY, viewY + 40, 8);

  GtkWidget* start = nullptr;
  std::vector<std::string> titles;
  // The autoptr frees the list cells only; the items still belong to the menu.
  g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* child = children; child; child = child->next) {
    if (GTK_IS_SEPARATOR_MENU_ITEM(child->data)) continue;
    titles.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(child->data)));
    if (titles.back() == loc("20분 실습 시작", "Start 20 min")) start = GTK_WIDGET(child->data);
  }
  EXPECT_THAT(titles, Contains(loc("타이머 앱 끄기", "Quit Velmora")));
  ASSERT_NE(start, nullptr);
  // TRUE closes the menu along with activating the item, which the check for the unmapped menu
  // relies on. The expected end is 20 × 60 = 1200 seconds after the start.
  gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), start, TRUE);
  EXPECT_TRUE(test::waitUntil([this] { return rig_.engine.snap().end == AppRig::t0 + 1200; }));
  EXPECT_TRUE(test::waitUntil([&] { return !gtk_widget_get_mapped(menu); }));

  // The window goes first; the menu attached to it goes with it.
  g_object_ref(menu);
  // The extra reference taken above keeps the menu object readable after the window is gone, so
  // its detachment can be checked before the reference is dropped.
  gtk_widget_destroy(window);
  EXPECT_EQ(gtk_menu_get_attach_widget(GTK_MENU(menu)), nullptr);
  g_object_unref(menu);
}

// No panel tray on the bus: the item is still made and kept current, and says so once.
TEST(AppIndicatorStatusItemAlone, WithoutATrayWritesOneDiagnosticLine) {
  // Static, so GTK is initialised once even if the test is repeated; this test has no fixture to
  // do it.
  static const bool display = gtk_init_check(nullptr, nullptr);
  ASSERT_TRUE(display) << "GTK found no display: run the tests under scripts/harness.sh";
  // A fake tray from an earlier test may still be leaving the bus, so its name is given time to
  // disappear.
  ASSERT_TRUE(test::waitUntil([] { return !watcherOwned(); }, 10s)) << "a tray is on the bus";
  // Capturing starts before the item is made, so its diagnostic line cannot be missed.
  test::DiagCapture diag;
  AppRig rig;
  AppIndicatorStatusItem item(rig.parts());
  ASSERT_TRUE(test::waitUntil([&] { return diag.written().find(kNoTray) != std::string::npos; }, 10s));

  const int builds = item.rebuildCount();
  rig.engine.handle(command::Start{10, std::nullopt});
  item.refresh();
  item.refresh();
  // Starting practice calls for one rebuild, even with no tray to show it; the second refresh
  // finds nothing new.
  EXPECT_EQ(item.rebuildCount(), builds + 1);
  // A round trip on the bus after the item's own question has been answered.
  EXPECT_FALSE(watcherOwned());
  const std::string written = diag.written();
  // The first and last occurrence coincide only if the text appears once; the wait above has
  // already ruled out that it is absent.
  EXPECT_EQ(written.find(kNoTray), written.rfind(kNoTray)) << written;
}

}  // namespace
}  // namespace tavi
