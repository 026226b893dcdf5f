/*
 * Puts a link on the clipboard through GtkClipboardWriter and reads it back with xclip, a separate
 * process, as another program would. The clipboard's owner has to answer such requests from its
 * main loop, so readClipboard starts xclip asynchronously and keeps the loop running until
 * readingDone reports the result.
 */
#include "links/GtkClipboardWriter.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/GObjectPtr.h"
#include "tests/support/GtkTest.h"
#include "tests/support/MainLoop.h"

using namespace std::chrono_literals;

namespace tavi {
namespace {

// Filled in by readingDone; text stays empty if xclip fails, so a failed read differs from an
// empty one.
struct Reading {
  bool done = false;
  std::optional<std::string> text;
};

void readingDone(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes over the heap-allocated shared_ptr, so it is freed however this callback ends.
  std::unique_ptr<std::shared_ptr<Reading>> reading(static_cast<std::shared_ptr<Reading>*>(data));
  char* out = nullptr;
  GSubprocess* process = G_SUBPROCESS(source);
  if (g_subprocess_communicate_utf8_finish(process, result, &out, nullptr, nullptr) &&
      g_subprocess_get_successful(process))
    (*reading)->text = out ? out : "";
  g_free(out);
  (*reading)->done = true;
}

// What another program reads from the clipboard as `target`, while the main loop here serves it.
std::optional<std::string> readClipboard(const char* target) {
  auto process = GObjectPtr<GSubprocess>::adopt(
      g_subprocess_new(GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE), nullptr,
                       "xclip", "-o", "-selection", "clipboard", "-t", target, nullptr));
  EXPECT_TRUE(process) << "xclip did not start";
  // EXPECT_TRUE records the failure but does not return, so the null process must be caught here.
  if (!process) return std::nullopt;
  auto reading = std::make_shared<Reading>();
  // The callback gets a shared_ptr of its own: if the wait below times out and this function
  // returns, a late callback still writes to live memory.
  g_subprocess_communicate_utf8_async(process.get(), nullptr, nullptr, readingDone,
                                      new std::shared_ptr<Reading>(reading));
  EXPECT_TRUE(test::runMainLoopUntil([&] { return reading->done; }, 20s)) << target;
  return reading->text;
}

class GtkClipboardWriterTest : public test::GtkTest {};

TEST_F(GtkClipboardWriterTest, OtherProgramsReadTheLinkAsTextAndAsHTML) {
  GtkClipboardWriter clipboard;
  const std::string link = "daveviduz://start?min=25&label=%ED%86%A0%EB%A1%A0";
  const std::string html = R"(<meta charset="utf-8"><a href="daveviduz://start?min=25&amp;label=%ED%86%A0%EB%A1%A0">토론 (25분)</a>)";
  clipboard.put(link, html);
  const auto targets = readClipboard("TARGETS");
  ASSERT_TRUE(targets);
  EXPECT_NE(targets->find("text/html"), std::string::npos) << *targets;
  EXPECT_NE(targets->find("UTF8_STRING"), std::string::npos) << *targets;
  EXPECT_EQ(readClipboard("text/html"), html);
  EXPECT_EQ(readClipboard("UTF8_STRING"), link);
  EXPECT_EQ(readClipboard("text/plain;charset=utf-8"), link);

  // Plain text alone replaces both.
  clipboard.put("daveviduz://finish", std::nullopt);
  const auto plainTargets = readClipboard("TARGETS");
  ASSERT_TRUE(plainTargets);
  // The HTML of the first put must be gone, or a program that prefers rich text would paste the
  // old link.
  EXPECT_EQ(plainTargets->find("text/html"), std::string::npos) << *plainTargets;
  EXPECT_EQ(readClipboard("UTF8_STRING"), "daveviduz://finish");
}

}  // namespace
}  // namespace tavi
