/*
 * Drives a TaviWebView in a real GTK window, with pages from disk, from strings and from a
 * loopback server, and checks what reaches its owner and where it may navigate. The fixture
 * collects messages and counts terminations through the view's callbacks, which arrive as the main
 * loop runs, so a test starts something and then spins the loop until a condition holds or time
 * runs out. The wait for a message looks through everything collected so far, so the list has to
 * be cleared before waiting for another message of a type already seen.
 */
#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/GObjectPtr.h"
#include "platform/Signal.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/ForgedPosts.h"
#include "tests/support/GtkTest.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/WebProcesses.h"
#include "web/ScriptLiteral.h"
#include "web/TaviWebView.h"

using namespace std::chrono_literals;

namespace tavi {
namespace {

const std::filesystem::path root = TAVI_TEST_DATA "/tavi-webview";
const std::filesystem::path page = root / "page.html";

// The path must be absolute: g_filename_to_uri gives null for a relative one, and a std::string
// cannot be built from null. The buffer is freed once the result has been copied from it.
std::string fileURI(const std::filesystem::path& file) {
  g_autofree char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  return uri;
}

// A real window with a TaviWebView on the test page, as the skin uses it.
class TaviWebViewTest : public test::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is checked here
    // before any widget is made.
    if (HasFatalFailure()) return;
    // GTK owns top-level windows; ours is an extra reference, and the window is destroyed by hand.
    window_ = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(GTK_WINDOW(window_.get()), 480, 320);
    showView({.ephemeral = true, .transparent = true});
  }

  // Puts a new view in the window, in place of the one there.
  void showView(const TaviWebView::Options& options) {
    // A GtkWindow holds one child, so the old widget has to leave before the new one is added. The
    // old view itself lives until view_ is assigned below.
    if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(window_.get()))) gtk_container_remove(GTK_CONTAINER(window_.get()), old);
    view_ = std::make_unique<TaviWebView>(options);
    // Both callbacks write to the fixture, not to the view, so messages and the termination count
    // carry over when a test puts in another view.
    view_->onMessage = [this](const nlohmann::json& message) { messages_.push_back(message); };
    view_->onTerminated = [this] { ++terminations_; };
    gtk_container_add(GTK_CONTAINER(window_.get()), view_->widget());
    gtk_widget_show_all(window_.get());
  }

  void TearDown() override {
    // The window is null when SetUp stopped early. After the destroy, our own reference keeps the
    // pointer valid until the fixture goes.
    if (window_) gtk_widget_destroy(window_.get());
  }

  WebKitWebView* webView() const { return WEBKIT_WEB_VIEW(view_->widget()); }
  std::string shownURI() const {
    // WebKit gives null while nothing has been loaded; that reads as "" here, which is how a test
    // sees that no load began.
    const char* uri = webkit_web_view_get_uri(webView());
    return uri ? uri : "";
  }

  // Waits for a message of this type (and page, when given) and gives it.
  std::optional<nlohmann::json> waitForMessage(const std::string& type, std::chrono::milliseconds timeout = 30s) {
    std::optional<nlohmann::json> found;
    test::runMainLoopUntil(
        [&] {
          // The loop does not stop at the first match, so the latest message of the type wins.
          // value() throws on JSON that is not an object, so this relies on the view passing on
          // objects only.
          for (const auto& message : messages_)
            if (message.value("type", "") == type) found = message;
          return found.has_value();
        },
        timeout);
    return found;
  }

  // Returns void because ASSERT leaves with a plain return, and it ends only this helper, not the
  // calling test. Clearing the list at the end lets a test compare messages_ exactly and wait for
  // a fresh "ready" after a reload.
  void loadPage() {
    ASSERT_TRUE(view_->loadFile(page, root));
    ASSERT_TRUE(waitForMessage("ready")) << "the page never posted its ready message";
    messages_.clear();
  }

  // The value a script gave, as JSON; "(no answer)" when none came in time.
  nlohmann::json valueOf(const std::string& script) {
    // The callback holds its own share of the slot, so an answer that comes after the timeout
    // still writes to live memory. The optional keeps "no answer yet" apart from an answer of
    // null, which is what a failing script gives.
    auto answer = std::make_shared<std::optional<nlohmann::json>>();
    view_->evaluateForJSON(script, [answer](nlohmann::json value) { *answer = std::move(value); });
    test::runMainLoopUntil([&] { return answer->has_value(); }, 30s);
    return answer->value_or("(no answer)");
  }
  // The text a script gave; "" for any other value.
  std::string textOf(const std::string& script) {
    const auto value = valueOf(script);
    return value.is_string() ? value.get<std::string>() : "";
  }

  // Runs the main loop for a while, so that anything on its way arrives.
  static void settle(std::chrono::milliseconds time) {
    // The condition is never true, so the whole time passes. This is for checks that something did
    // not happen, where there is nothing to wait for.
    test::runMainLoopUntil([] { return false; }, time);
  }

  std::unique_ptr<TaviWebView> view_;
  GObjectPtr<GtkWidget> window_;
  std::vector<nlohmann::json> messages_;
  int terminations_ = 0;
};

TEST_F(TaviWebViewTest, PageMessagesArriveAndScriptsAnswerWithJSON) {
  ASSERT_TRUE(view_->loadFile(page, root));
  const auto ready = waitForMessage("ready");
  ASSERT_TRUE(ready);
  EXPECT_EQ(*ready, (nlohmann::json{{"type", "ready"}, {"page", "skin"}, {"helper", "boolean"}}));

  EXPECT_EQ(textOf("document.title"), "skin");
  EXPECT_EQ(textOf("document.getElementById('text').textContent"), "가나다 text to select");
  // Any value comes back as JSON; nothing and errors give null.
  EXPECT_EQ(valueOf("6 * 7"), 42);
  EXPECT_EQ(valueOf("[1.5, 'a', null]"), nlohmann::json::parse("[1.5, \"a\", null]"));
  EXPECT_EQ(valueOf("undefined"), nullptr);
  EXPECT_EQ(valueOf("throw new Error('boom')"), nullptr);
  EXPECT_EQ(valueOf("undefinedFunction()"), nullptr);

  // Values other than objects never reach the owner.
  messages_.clear();
  // The object goes last on purpose: posts arrive in order, so once "echo" is here the four before
  // it would be in the list too, had they been passed on.
  view_->evaluate("post('plain'); post([1, 2]); post(3); post(null); post({type: 'echo', n: 5})");
  ASSERT_TRUE(waitForMessage("echo"));
  EXPECT_EQ(messages_, (std::vector<nlohmann::json>{{{"type", "echo"}, {"n", 5}}}));
}

TEST_F(TaviWebViewTest, PageOutsideTheReadAccessRootIsNotLoaded) {
  // Three refusals: the page lies outside the given root, the path is the root directory itself,
  // and the path begins with the root but leaves it through "..". Comparing the paths as plain
  // text would let the last one through.
  EXPECT_FALSE(view_->loadFile(page, root / "elsewhere"));
  EXPECT_FALSE(view_->loadFile(root, root));
  EXPECT_FALSE(view_->loadFile(root / ".." / "webview-harness.html", root));
  // Loading is asynchronous, so a load begun in spite of the false result gets time to show in the
  // URI.
  settle(300ms);
  EXPECT_EQ(shownURI(), "");
}

TEST_F(TaviWebViewTest, PageCannotNavigateAwayOrOpenWindows) {
  loadPage();
  // The attempts follow each other without a wait: a sibling file, clicks on two elements of the
  // page, a new window and a remote address. The .invalid domain is reserved and never resolves,
  // so no real host is involved.
  view_->evaluate("location.href = 'other.html'");
  view_->evaluate("document.getElementById('away').click()");
  view_->evaluate("document.getElementById('blank').click()");
  view_->evaluate("window.open('other.html')");
  view_->evaluate("location.href = 'https://example.invalid/'");
  // Anything that left the page would have ended this timer with it.
  view_->evaluate("setTimeout(() => post({type: 'still'}), 1500)");
  ASSERT_TRUE(waitForMessage("still", 10s));

  EXPECT_EQ(shownURI(), fileURI(page));
  EXPECT_EQ(textOf("document.title"), "skin");
  // A "ready" in this list would mean that the page had been loaded again, even though its address
  // and title look right.
  EXPECT_EQ(messages_, (std::vector<nlohmann::json>{{{"type", "still"}}}));

  // Its own page again is fine: a reload.
  view_->reload();
  ASSERT_TRUE(waitForMessage("ready"));
}

TEST_F(TaviWebViewTest, KilledWebProcessIsReportedAndAReloadBringsThePageBack) {
  loadPage();
  const auto processes = test::webProcesses();
  ASSERT_FALSE(processes.empty()) << "no WebKitWebProcess below pid " << getpid();
  // SIGKILL cannot be caught, so the process ends as abruptly as in a crash.
  for (pid_t pid : processes) ::kill(pid, SIGKILL);

  ASSERT_TRUE(test::runMainLoopUntil([&] { return terminations_ > 0; }, 10s));
  // Several processes may have been killed, yet the one view must report its loss once.
  EXPECT_EQ(terminations_, 1);
  view_->reload();
  const auto ready = waitForMessage("ready");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->value("page", ""), "skin");
  EXPECT_EQ(textOf("document.title"), "skin");
}

TEST_F(TaviWebViewTest, ViewsThatShareAProcessDieAndComeBackTogether) {
  loadPage();
  // Taken before the shared views exist, so that the difference below holds only processes started
  // since, and not the one of the fixture's own view.
  const auto before = test::webProcesses();
  const TaviWebView::Options shared{.ephemeral = true, .lightweight = true, .sharedProcess = true};
  std::vector<std::unique_ptr<TaviWebView>> views;
  int ready = 0, terminated = 0;
  for (int i = 0; i < 2; ++i) {
    auto& view = views.emplace_back(std::make_unique<TaviWebView>(shared));
    // The comparison adds 0 or 1, so `ready` counts the loads of all views together and is never
    // reset.
    view->onMessage = [&](const nlohmann::json& message) { ready += message.value("type", "") == "ready"; };
    view->onTerminated = [&] { ++terminated; };
    ASSERT_TRUE(view->loadFile(page, root));
  }
  ASSERT_TRUE(test::runMainLoopUntil([&] { return ready == 2; }, 30s));
  // A third that shares the process but has loaded nothing yet.
  int idleTerminated = 0;
  // The last view added, so this reference into the vector stays valid to the end of the test.
  auto& idle = views.emplace_back(std::make_unique<TaviWebView>(shared));
  idle->onMessage = [&](const nlohmann::json& message) { ready += message.value("type", "") == "ready"; };
  idle->onTerminated = [&] { ++idleTerminated; };

  std::vector<pid_t> added;
  for (pid_t pid : test::webProcesses())
    if (std::ranges::find(before, pid) == before.end()) added.push_back(pid);
  ASSERT_EQ(added.size(), 1u) << "one web process for both pages";
  ::kill(added.front(), SIGKILL);
  ASSERT_TRUE(test::runMainLoopUntil([&] { return terminated == 2; }, 10s));
  // Gives a wrong report to the idle view or to the fixture's own view time to arrive before both
  // counts are checked for zero.
  settle(300ms);
  EXPECT_EQ(terminations_, 0) << "a view of its own is not touched";
  EXPECT_EQ(idleTerminated, 0) << "a view that loaded nothing lost nothing";
  views[0]->reload();
  views[1]->reload();
  ASSERT_TRUE(idle->loadFile(page, root));
  // Five is the two first loads, the two reloads and the first load of the idle view.
  EXPECT_TRUE(test::runMainLoopUntil([&] { return ready == 5; }, 30s));
}

TEST_F(TaviWebViewTest, LightweightViewsShownSideBySideShareOneProcessThatKeepsDrawing) {
  // As the capsule and the control window: each page in a window of its own, drawing.
  const TaviWebView::Options shared{.transparent = true, .lightweight = true, .sharedProcess = true};
  std::vector<std::unique_ptr<TaviWebView>> views;
  std::vector<GObjectPtr<GtkWidget>> windows;
  std::vector<int> frames(2, 0);
  int terminated = 0;
  for (int i = 0; i < 2; ++i) {
    auto& view = views.emplace_back(std::make_unique<TaviWebView>(shared));
    // `i` is copied because the loop variable is gone by the time messages arrive. The page sends
    // its running total, so the count is stored, not added.
    view->onMessage = [&frames, i](const nlohmann::json& message) {
      if (message.value("type", "") == "frame") frames[i] = message.value("count", 0);
    };
    view->onTerminated = [&] { ++terminated; };
    auto& window = windows.emplace_back(GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
    gtk_window_set_default_size(GTK_WINDOW(window.get()), 320, 200);
    gtk_container_add(GTK_CONTAINER(window.get()), view->widget());
    gtk_widget_show_all(window.get());
    ASSERT_TRUE(view->loadFile(page, root));
  }
  // Each page changes what it shows on every frame and reports how many it drew.
  const std::string animate =
      "(() => { let n = 0; const step = () => { document.body.style.opacity = String(0.5 + (n % 2) / 2);"
      " window.webkit.messageHandlers.tavi.postMessage({type: 'frame', count: ++n});"
      " if (n < 120) requestAnimationFrame(step); }; requestAnimationFrame(step); })()";
  for (auto& view : views) {
    // The script must go into the loaded page; run earlier, it would be lost with the document
    // that the load replaces.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view->widget())); }, 30s));
    view->evaluate(animate);
  }
  // With n starting at 0 the opacity alternates 0.5, 1, 0.5 and so on, and the last post carries
  // count 120, so 120 from both means both ran to the end. A termination also ends the wait, so a
  // dead process fails at once and not after a minute.
  const bool drawn = test::runMainLoopUntil([&] { return terminated > 0 || (frames[0] >= 120 && frames[1] >= 120); }, 60s);
  // TearDown destroys only the fixture's window, so these are destroyed here.
  for (auto& window : windows) gtk_widget_destroy(window.get());
  EXPECT_EQ(terminated, 0) << "the shared web process died";
  EXPECT_TRUE(drawn) << frames[0] << " and " << frames[1] << " frames drawn";
}

TEST_F(TaviWebViewTest, MessagesFromAnotherDocumentAreIgnored) {
  loadPage();
  // Only a test gets the view onto another document: its own navigation rule is set aside here.
  const guint decidePolicy = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  std::vector<gulong> blocked;
  const auto matchUnblocked = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED);
  // Blocking a handler takes it out of the "unblocked" match, so each pass finds another one and
  // the loop ends. Without that flag the same handler would be found forever. The null arguments
  // are ignored because their flags are not in the mask.
  while (gulong id = g_signal_handler_find(webView(), matchUnblocked, decidePolicy, 0, nullptr, nullptr, nullptr)) {
    g_signal_handler_block(webView(), id);
    blocked.push_back(id);
  }
  ASSERT_FALSE(blocked.empty());
  const std::string elsewhere = fileURI(root.parent_path() / "elsewhere.html");
  // The HTML comes from the string; the URI outside the root only serves as the document's
  // address. The script posts a "ready" like the real page's, so the address is what sets the two
  // apart.
  webkit_web_view_load_html(webView(),
                            "<script>addEventListener('load', () => window.webkit.messageHandlers.tavi"
                            ".postMessage({type: 'ready', page: 'elsewhere'}))</script>",
                            elsewhere.c_str());
  ASSERT_TRUE(test::runMainLoopUntil(
      [&] { return shownURI() == elsewhere && !webkit_web_view_is_loading(webView()); }, 30s)) << shownURI() << " " << webkit_web_view_is_loading(webView());
  for (gulong id : blocked) g_signal_handler_unblock(webView(), id);

  // Ending in 'posted' shows that the post ran without throwing, so the empty list below means the
  // view dropped the message, not that the page could not send it.
  EXPECT_EQ(textOf("window.webkit.messageHandlers.tavi.postMessage({type: 'probe'}); 'posted'"), "posted");
  settle(500ms);
  EXPECT_EQ(messages_, std::vector<nlohmann::json>{});

  // Back on its page, messages count again.
  ASSERT_TRUE(view_->loadFile(page, root));
  EXPECT_TRUE(waitForMessage("ready"));
}

TEST_F(TaviWebViewTest, NoMenuScriptKeepsTheMenuOnlyOverTextFields) {
  // Added before the load because user scripts are injected while a document loads.
  view_->addUserScript(TaviWebView::noMenuScript());
  loadPage();
  const auto prevented = [&](const std::string& selector) {
    // dispatchEvent runs the listeners before it returns, so defaultPrevented is final when read.
    // Without `cancelable`, preventDefault would have no effect, and without String() textOf would
    // turn the boolean into "".
    return textOf("(() => { const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});"
                  " document.querySelector('" + selector + "').dispatchEvent(e); return String(e.defaultPrevented) })()");
  };
  EXPECT_EQ(prevented("#text"), "true");
  EXPECT_EQ(prevented("body"), "true");
  EXPECT_EQ(prevented("#field"), "false");
}

// The web engine's menu as our hook leaves it, given a menu of these stock items.
std::vector<WebKitContextMenuAction> afterHook(WebKitWebView* view, const std::vector<WebKitContextMenuAction>& items) {
  // The signal is emitted by hand on a menu built here, so no click is needed. NO_ACTION stands
  // for a separator both in the given items and in the result.
  auto menu = GObjectPtr<WebKitContextMenu>::adopt(webkit_context_menu_new());
  for (auto action : items)
    webkit_context_menu_append(menu.get(), action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION
                                               ? webkit_context_menu_item_new_separator()
                                               : webkit_context_menu_item_new_from_stock_action(action));
  // Starts as TRUE so that an emission that never writes its result cannot pass for "not handled".
  gboolean handled = TRUE;
  g_signal_emit_by_name(view, "context-menu", menu.get(), nullptr, nullptr, &handled);
  EXPECT_FALSE(handled) << "the menu must still open";
  std::vector<WebKitContextMenuAction> left;
  // The list belongs to the menu and is not freed here.
  for (GList* node = webkit_context_menu_get_items(menu.get()); node; node = node->next)
    left.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(node->data)));
  return left;
}

TEST_F(TaviWebViewTest, EngineMenuLosesNavigationAndInspection) {
  using Items = std::vector<WebKitContextMenuAction>;
  const auto separator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
  // Without back, forward, reload and inspect, what is left is separator, copy, separator,
  // separator. Separators at either end divide nothing, so copy alone remains.
  EXPECT_EQ(afterHook(webView(), {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                                  WEBKIT_CONTEXT_MENU_ACTION_RELOAD, separator, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                  separator, separator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT}),
            Items{WEBKIT_CONTEXT_MENU_ACTION_COPY});
  EXPECT_EQ(afterHook(webView(), {separator}), Items{});
  // Stop stays, though it sits among the navigation items, and a separator with an item on both
  // sides is kept.
  EXPECT_EQ(afterHook(webView(), {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_STOP,
                                  WEBKIT_CONTEXT_MENU_ACTION_CUT, separator, WEBKIT_CONTEXT_MENU_ACTION_PASTE}),
            (Items{WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_CUT, separator,
                   WEBKIT_CONTEXT_MENU_ACTION_PASTE}));

  // A custom menu that gives nothing leaves the engine's menu to the filter.
  view_->customMenu = [] { return std::nullopt; };
  EXPECT_EQ(afterHook(webView(), {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, WEBKIT_CONTEXT_MENU_ACTION_COPY}),
            Items{WEBKIT_CONTEXT_MENU_ACTION_COPY});
}

// The labels of the context menu the view has popped up; empty while none is shown.
std::vector<std::string> shownMenu(GtkMenu** menu) {
  // GTK puts a popped-up menu in a top-level window of its own, so it is found by looking through
  // all top-levels for a mapped GtkMenu. `*menu` is left as it was when there is none.
  std::vector<std::string> labels;
  GList* windows = gtk_window_list_toplevels();
  for (GList* node = windows; node; node = node->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(node->data));
    if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(child)) continue;
    *menu = GTK_MENU(child);
    // The list is ours to free, but the items in it still belong to the menu.
    g_autoptr(GList) items = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* item = items; item; item = item->next)
      if (GTK_IS_MENU_ITEM(item->data)) labels.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(item->data)));
  }
  g_list_free(windows);
  return labels;
}

TEST_F(TaviWebViewTest, RightClickShowsExactlyTheCustomMenu) {
  loadPage();
  std::vector<std::string> chosen;
  view_->customMenu = [&] {
    return std::vector<MenuEntry>{{"Close", [&] { chosen.push_back("close"); }},
                                  {"Minimize", [&] { chosen.push_back("minimize"); }}};
  };
  // The window has an X11 id only once it is realized, and a click reaches the view only once it
  // is mapped.
  ASSERT_TRUE(test::waitUntil([&] { return gtk_widget_get_mapped(view_->widget()); }));
  const auto window = gdk_x11_window_get_xid(gtk_widget_get_window(window_.get()));
  // A real pointer event: the position is relative to the window and lies inside its 480 by 320
  // default size, and button 3 is the right one.
  ASSERT_TRUE(test::runTool({"xdotool", "mousemove", "--window", std::to_string(window), "200", "150", "click", "3"}));

  GtkMenu* menu = nullptr;
  std::vector<std::string> labels;
  // Each poll assigns `labels` and `menu`, so after the wait both describe the open menu.
  ASSERT_TRUE(test::waitUntil([&] { return !(labels = shownMenu(&menu)).empty(); }, 10s)) << "no menu opened";
  EXPECT_EQ(labels, (std::vector<std::string>{"Close", "Minimize"}));

  g_autoptr(GList) items = gtk_container_get_children(GTK_CONTAINER(menu));
  // Index 1 is "Minimize". Activating an item from code runs its callback but does not close the
  // menu, so it is cancelled afterwards.
  gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(items, 1)));
  gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
  EXPECT_TRUE(test::waitUntil([&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<std::string>{"minimize"});
}

TEST_F(TaviWebViewTest, ViewThatMayLeaveItsPageFollowsLinks) {
  showView({.stayOnPage = false});
  loadPage();
  // The same click that has no effect in a view that stays on its page.
  view_->evaluate("document.getElementById('away').click()");
  EXPECT_TRUE(test::waitUntil([&] { return shownURI() == fileURI(root / "other.html"); }, 10s)) << shownURI();
}

TEST_F(TaviWebViewTest, MessagesComeThroughTheNamedHandlerOnly) {
  showView({.messageHandler = "ui"});
  ASSERT_TRUE(view_->loadFile(page, root));
  // Waits for the end of the load and not for "ready": the list checked below must hold the "ui"
  // message alone.
  ASSERT_TRUE(test::waitUntil([&] { return !webkit_web_view_is_loading(webView()); }, 30s));
  // The first post may throw for want of a "tavi" handler; it is caught so that the second still
  // runs.
  view_->evaluate("try { post({type: 'tavi'}) } catch (e) {}"
                  " window.webkit.messageHandlers.ui.postMessage({type: 'ui'})");
  ASSERT_TRUE(waitForMessage("ui"));
  settle(300ms);
  EXPECT_EQ(messages_, (std::vector<nlohmann::json>{{{"type", "ui"}}}));
}

// Serves the text at `data` (a std::string) as an HTML page.
void serveHTML(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
  // The string is borrowed and must outlive the server. SOUP_MEMORY_COPY gives the response its
  // own copy of the body.
  const auto* body = static_cast<const std::string*>(data);
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, body->data(), body->size());
}

// The innermost frame shares no globals with its parent, so forge.toString() carries the
// function's source into it. The backslash in its closing script tag keeps the HTML parser from
// ending the outer script there.
TEST_F(TaviWebViewTest, FramesInsideThePageReachNoHandler) {
  // A frame of another origin (a server on loopback), and inside it a sandboxed one, each trying
  // every handler name every way; then they tell the top frame, which alone may post.
  const std::string child = std::string("<!doctype html><script>") + test::forgeScript +
                            "forge({type: 'forged', from: 'child'}); top.postMessage('child-done', '*');"
                            " const f = document.createElement('iframe'); f.sandbox = 'allow-scripts';"
                            " f.srcdoc = '<script>' + forge.toString() + ' forge({type: \"forged\", from: \"grandchild\"});"
                            " top.postMessage(\"grandchild-done\", \"*\")<\\/script>';"
                            " document.documentElement.appendChild(f)</script>";
  // Declared after `child`, so it is destroyed first and cannot serve a string that is gone.
  test::LoopbackServer server;
  server.handle("/child", &serveHTML, const_cast<std::string*>(&child));
  for (const std::string handler : {"tavi", "ui", "yt"}) {
    SCOPED_TRACE(handler);
    showView({.messageHandler = handler, .ephemeral = true, .stayOnPage = false});
    // The previous pass left its messages behind; they would satisfy the wait for "frames-done" at
    // once.
    messages_.clear();
    // The frames report with window.postMessage, which needs no message handler. The set makes
    // their order irrelevant: "frames-done" is posted only after both names are in. ScriptLiteral
    // adds the quotes around the handler name.
    view_->loadHTML("<!doctype html><script>const post = m => window.webkit.messageHandlers[" +
                        ScriptLiteral::text(handler) + "].postMessage(m); const done = new Set();"
                        " addEventListener('message', e => { done.add(String(e.data));"
                        " if (done.has('child-done') && done.has('grandchild-done')) post({type: 'frames-done'}) });"
                        " post({type: 'top'})</script><iframe src='http://" + server.host() + "/child'></iframe>",
                    fileURI(root / "frames.html"));
    ASSERT_TRUE(waitForMessage("frames-done")) << "the frames never ran";
    // A forged message may still be on its way when "frames-done" arrives, so it gets time to show
    // up in the exact comparison.
    settle(500ms);
    EXPECT_EQ(messages_, (std::vector<nlohmann::json>{{{"type", "top"}}, {{"type", "frames-done"}}}));
  }
}

}  // namespace
}  // namespace tavi
