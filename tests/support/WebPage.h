#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/GObjectPtr.h"
#include "platform/Signal.h"
#include "tests/support/MainLoop.h"

namespace tavi::test {

// Starts an asynchronous call and spins the main loop until its callback has run; the caller
// finishes the call with the result, which is empty after a timeout. The slot is shared, because
// the callback may come after a timed-out wait.
inline GObjectPtr<GAsyncResult> awaitResult(const std::function<void(GAsyncReadyCallback, gpointer)>& start,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  using Slot = std::shared_ptr<GObjectPtr<GAsyncResult>>;
  auto slot = std::make_shared<GObjectPtr<GAsyncResult>>();
  start(
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Slot> shared(static_cast<Slot*>(data));
        **shared = GObjectPtr<GAsyncResult>::ref(result);
      },
      new Slot(slot));
  runMainLoopUntil([&] { return bool(*slot); }, timeout);
  return std::move(*slot);
}

// What an evaluated script gave: its value as JSON (null for undefined), or WebKit's error text.
struct Evaluation {
  nlohmann::json value;
  std::string error;
};

inline constexpr const char* kNoAnswer = "no answer";

// Runs a script in any web view and waits for what it gave; kNoAnswer is the error after a timeout.
inline Evaluation evaluate(WebKitWebView* view, const std::string& script) {
  GObjectPtr<GAsyncResult> result = awaitResult([&](GAsyncReadyCallback done, gpointer data) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, done, data);
  });
  if (!result) return {nullptr, kNoAnswer};
  g_autoptr(GError) error = nullptr;
  auto value = GObjectPtr<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(view, result.get(), &error));
  if (!value) return {nullptr, error->message};
  if (jsc_value_is_undefined(value.get())) return {};
  g_autofree char* json = jsc_value_to_json(value.get(), 0);
  return {nlohmann::json::parse(json ? json : "null"), ""};
}

// A script's value alone: null after a script error, and "(no answer)" after a timeout, which a
// failing check prints.
inline nlohmann::json valueOf(WebKitWebView* view, const std::string& script) {
  Evaluation e = evaluate(view, script);
  if (e.error == kNoAnswer) return "(no answer)";
  return e.value;
}

// A page in a real web view filling a shown window, with the "tavi" message handler the
// application registers. Every message the page posts is kept, parsed, in arrival order.
// Make it after GTK is initialised (test::GtkTest).
class WebPage {
 public:
  WebPage(int width, int height, bool transparent) {
    // An ephemeral context keeps the tests' caches off the disk and out of each other's way.
    context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    content_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // Connected before the handler is registered, so no early message is lost.
    onMessage_ = connectSignal(content_.get(), "script-message-received::tavi",
                               [this](WebKitUserContentManager*, WebKitJavascriptResult* result) {
                                 g_autofree char* text =
                                     jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0);
                                 messages.push_back(nlohmann::json::parse(text ? text : "null"));
                               });
    registered_ = webkit_user_content_manager_register_script_message_handler(content_.get(), "tavi");
    view_ = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager", content_.get(), nullptr)));
    if (transparent) {
      const GdkRGBA clear = {0, 0, 0, 0};
      webkit_web_view_set_background_color(view_.get(), &clear);
    }
    // GTK owns top-level windows; ours is an extra reference, and the window is destroyed by hand.
    window_ = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(GTK_WINDOW(window_.get()), width, height);
    gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(view_.get()));
    gtk_widget_show_all(window_.get());
  }
  ~WebPage() { gtk_widget_destroy(window_.get()); }
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  bool handlerRegistered() const { return registered_; }
  WebKitWebView* view() const { return view_.get(); }
  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }

  void load(const std::string& uri) { webkit_web_view_load_uri(view_.get(), uri.c_str()); }

  bool waitForMessages(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return runMainLoopUntil([&] { return messages.size() >= count; }, timeout);
  }

  Evaluation evaluate(const std::string& script) { return test::evaluate(view_.get(), script); }

  std::vector<nlohmann::json> messages;

 private:
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_;
  SignalConnection onMessage_;
  bool registered_ = false;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<GtkWidget> window_;
};

}  // namespace tavi::test
