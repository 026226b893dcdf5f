#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/GObjectPtr.h"
#include "platform/Signal.h"
#include "tests/support/GtkTest.h"
#include "tests/support/MainLoop.h"

using namespace std::chrono_literals;

namespace tavi {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;

// What an evaluated script gave back: its value as JSON, or WebKit's error text.
struct Evaluation {
  bool done = false;
  std::string json;
  std::string error;
};

// A real window with a web view showing a page from the test data, with the "tavi" message handler.
class WebViewHarnessTest : public test::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    if (HasFatalFailure()) return;
    // An ephemeral context keeps the tests' caches off the disk and out of each other's way.
    context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    content_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // Connected before the handler is registered, so no early message is lost.
    onMessage_ = connectSignal(content_.get(), "script-message-received::tavi",
                               [this](WebKitUserContentManager*, WebKitJavascriptResult* result) {
                                 JSCValue* value = webkit_javascript_result_get_js_value(result);
                                 g_autofree char* json = jsc_value_to_json(value, 0);
                                 messages_.push_back(nlohmann::json::parse(json ? json : "null"));
                               });
    ASSERT_TRUE(webkit_user_content_manager_register_script_message_handler(content_.get(), "tavi"));

    view_ = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager", content_.get(), nullptr)));
    // GTK owns top-level windows; ours is an extra reference, and the window is destroyed by hand.
    window_ = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(GTK_WINDOW(window_.get()), kWidth, kHeight);
    gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(view_.get()));
    gtk_widget_show_all(window_.get());
  }

  void TearDown() override {
    if (window_) gtk_widget_destroy(window_.get());
  }

  void load(const char* file, const std::string& uri) {
    ASSERT_TRUE(g_file_test(file, G_FILE_TEST_IS_REGULAR)) << file;
    webkit_web_view_load_uri(view_.get(), uri.c_str());
  }

  bool waitForMessages(size_t count) {
    return test::runMainLoopUntil([&] { return messages_.size() >= count; }, 30s);
  }

  // The evaluation is shared with its callback, which may come after a timed-out wait.
  Evaluation evaluate(const char* script) {
    auto evaluation = std::make_shared<Evaluation>();
    webkit_web_view_evaluate_javascript(
        view_.get(), script, -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<Evaluation>> shared(static_cast<std::shared_ptr<Evaluation>*>(data));
          Evaluation& e = **shared;
          g_autoptr(GError) error = nullptr;
          auto value = GObjectPtr<JSCValue>::adopt(
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
          if (value) {
            g_autofree char* json = jsc_value_to_json(value.get(), 0);
            e.json = json ? json : "";
          } else {
            e.error = error->message;
          }
          e.done = true;
        },
        new std::shared_ptr<Evaluation>(evaluation));
    EXPECT_TRUE(test::runMainLoopUntil([&] { return evaluation->done; }, 30s)) << "no answer to " << script;
    return *evaluation;
  }

  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_;
  SignalConnection onMessage_;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<GtkWidget> window_;
  std::vector<nlohmann::json> messages_;
};

TEST_F(WebViewHarnessTest, PagePostsToTheHandlerAndAnswersScripts) {
  const char* file = TAVI_TEST_DATA "/webview-harness.html";
  g_autofree char* uri = g_filename_to_uri(file, nullptr, nullptr);
  load(file, uri);
  ASSERT_TRUE(waitForMessages(1)) << "the page never posted to window.webkit.messageHandlers.tavi";

  const nlohmann::json expected = {
      {"type", "ready"}, {"href", uri}, {"text", "안녕하세요"}, {"width", kWidth}, {"list", {1, 2, 3}}};
  EXPECT_EQ(messages_.front(), expected);

  Evaluation answer = evaluate("({title: document.title, answer: twice(21)})");
  ASSERT_EQ(answer.error, "");
  EXPECT_EQ(nlohmann::json::parse(answer.json), (nlohmann::json{{"title", "하네스"}, {"answer", 42}}));

  Evaluation failure = evaluate("undefinedFunction()");
  EXPECT_EQ(failure.json, "");
  EXPECT_NE(failure.error.find("ReferenceError"), std::string::npos) << failure.error;
}

}  // namespace
}  // namespace tavi
