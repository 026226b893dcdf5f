#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Scheduler.h"
#include "music/SignInWindow.h"
#include "platform/GObjectPtr.h"
#include "platform/Signal.h"
#include "web/TaviWebView.h"

namespace tavi {

// Google's sign-in page for YouTube in a window of its own, on the web data the player page uses,
// so the sign-in applies to playback. It watches the cookies, tells whether a YouTube sign-in is
// there, and closes itself shortly after a sign-in succeeds. The window is made on the first
// show() and only hidden when closed, so its page comes back as the teacher left it.
class YouTubeLoginWindow final : public SignInWindow, public std::enable_shared_from_this<YouTubeLoginWindow> {
 public:
  struct Options {
    // Names with an optional port; tests give a server on loopback.
    std::string accountsHost;
    std::string youTubeHost;
    // The application whose Ctrl+W and Ctrl+Q the window takes; none in tests that need neither.
    GtkApplication* application = nullptr;
  };

  // Signs in at Google's accounts host (TAVI_TEST_WEB_HOST in a run from the build tree).
  static std::shared_ptr<YouTubeLoginWindow> create(Scheduler& scheduler, GtkApplication* application);
  // `scheduler` must outlive the window.
  static std::shared_ptr<YouTubeLoginWindow> create(Scheduler& scheduler, Options options);
  ~YouTubeLoginWindow() override;
  YouTubeLoginWindow(const YouTubeLoginWindow&) = delete;
  YouTubeLoginWindow& operator=(const YouTubeLoginWindow&) = delete;

  void refresh() override;
  // Centred on the display under the pointer.
  void show() override;
  bool isOpen() const override;
  std::optional<bool> loggedIn() const override { return loggedIn_; }
  std::string statusText() const override;
  // The window once shown; null before.
  GtkWindow* window() const { return window_ ? GTK_WINDOW(window_.get()) : nullptr; }

  // The result of every check.
  std::function<void(bool signedIn)> onChange;
  // After the window closed, by the teacher or by itself.
  std::function<void()> onClosed;

 private:
  YouTubeLoginWindow(Scheduler& scheduler, const Options& options);
  void makeWindow();
  void centre();
  void apply(bool signedIn);
  void closeSoon();
  void closed();
  static void cookiesArrived(GObject* manager, GAsyncResult* result, gpointer data);

  Scheduler& scheduler_;
  std::string loginURL_;
  GtkApplication* application_;
  std::optional<bool> loggedIn_;
  std::unique_ptr<TaviWebView> view_;
  GObjectPtr<GtkWidget> window_;
  std::vector<SignalConnection> connections_;
};

}  // namespace tavi
