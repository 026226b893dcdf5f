/*
 * Checks the WebPage test helper: a page from disk can post to the "tavi" handler, and scripts
 * sent to it answer with a value or an error. The handler must be registered before the page
 * loads, and the first message is awaited before scripts run, since they use the page's own
 * `twice`.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/GtkTest.h"
#include "tests/support/WebPage.h"

namespace tavi {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;

// A real window with a web view showing a page from the test data, with the "tavi" message handler.
class WebViewHarnessTest : public test::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    if (HasFatalFailure()) return;
    page_ = std::make_unique<test::WebPage>(kWidth, kHeight, false);
    ASSERT_TRUE(page_->handlerRegistered());
  }

  void load(const char* file, const std::string& uri) {
    // Names a missing file here, where it would otherwise show only as a timeout.
    ASSERT_TRUE(g_file_test(file, G_FILE_TEST_IS_REGULAR)) << file;
    page_->load(uri);
  }

  std::unique_ptr<test::WebPage> page_;
};

TEST_F(WebViewHarnessTest, PagePostsToTheHandlerAndAnswersScripts) {
  const char* file = TAVI_TEST_DATA "/webview-harness.html";
  g_autofree char* uri = g_filename_to_uri(file, nullptr, nullptr);
  load(file, uri);
  ASSERT_TRUE(page_->waitForMessages(1)) << "the page never posted to window.webkit.messageHandlers.tavi";

  // The width equals kWidth only if the page is laid out at the full window width.
  const nlohmann::json expected = {
      {"type", "ready"}, {"href", uri}, {"text", "안녕하세요"}, {"width", kWidth}, {"list", {1, 2, 3}}};
  EXPECT_EQ(page_->messages.front(), expected);

  test::Evaluation answer = page_->evaluate("({title: document.title, answer: twice(21)})");
  ASSERT_EQ(answer.error, "");
  EXPECT_EQ(answer.value, (nlohmann::json{{"title", "하네스"}, {"answer", 42}}));

  test::Evaluation failure = page_->evaluate("undefinedFunction()");
  EXPECT_EQ(failure.value, nullptr);
  // Only the error's name is checked; the rest of the wording is the engine's.
  EXPECT_NE(failure.error.find("ReferenceError"), std::string::npos) << failure.error;
}

}  // namespace
}  // namespace tavi
