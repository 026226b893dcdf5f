#include "music/YouTubeLoginWindow.h"

#include <libsoup/soup.h>

#include "base/Edition.h"
#include "base/WebAddress.h"
#include "music/YouTubeSignIn.h"
#include "platform/WindowPlacement.h"
#include "timer/Clock.h"
#include "web/WebDataStore.h"

namespace tavi {

namespace {

constexpr int width = 480;
constexpr int height = 640;

std::optional<Date> expiry(SoupCookie* cookie) {
  GDateTime* expires = soup_cookie_get_expires(cookie);
  if (!expires) return std::nullopt;
  return static_cast<Date>(g_date_time_to_unix(expires)) + g_date_time_get_microsecond(expires) / 1e6;
}

// Takes over the list and its cookies.
std::vector<WebCookie> cookieFacts(GList* cookies) {
  std::vector<WebCookie> facts;
  for (GList* node = cookies; node; node = node->next) {
    auto* cookie = static_cast<SoupCookie*>(node->data);
    facts.push_back({soup_cookie_get_domain(cookie), soup_cookie_get_name(cookie), expiry(cookie)});
  }
  g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  return facts;
}

}  // namespace

std::shared_ptr<YouTubeLoginWindow> YouTubeLoginWindow::create(Scheduler& scheduler, GtkApplication* application) {
  return create(scheduler, {WebAddress::accountsHost(), WebAddress::youTubeHost(), application});
}

std::shared_ptr<YouTubeLoginWindow> YouTubeLoginWindow::create(Scheduler& scheduler, Options options) {
  return std::shared_ptr<YouTubeLoginWindow>(new YouTubeLoginWindow(scheduler, options));
}

YouTubeLoginWindow::YouTubeLoginWindow(Scheduler& scheduler, const Options& options)
    : scheduler_(scheduler),
      loginURL_(YouTubeSignIn::loginURL(options.accountsHost, options.youTubeHost)),
      application_(options.application) {}

YouTubeLoginWindow::~YouTubeLoginWindow() {
  connections_.clear();
  if (window_) gtk_widget_destroy(window_.get());
}

void YouTubeLoginWindow::refresh() {
  webkit_cookie_manager_get_all_cookies(WebDataStore::cookies(), nullptr, &YouTubeLoginWindow::cookiesArrived,
                                        new std::weak_ptr<YouTubeLoginWindow>(weak_from_this()));
}

void YouTubeLoginWindow::cookiesArrived(GObject* manager, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::weak_ptr<YouTubeLoginWindow>> weak(static_cast<std::weak_ptr<YouTubeLoginWindow>*>(data));
  // A failed query reads as no cookies: not signed in.
  const auto cookies =
      cookieFacts(webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr));
  if (const auto self = weak->lock()) self->apply(YouTubeSignIn::signedIn(cookies, wallClockNow()));
}

void YouTubeLoginWindow::apply(bool signedIn) {
  const auto before = loggedIn_;
  loggedIn_ = signedIn;
  if (onChange) onChange(signedIn);
  // Only a sign-in that just happened closes the window; one found on opening leaves it to the teacher.
  if (signedIn && before != true && isOpen()) closeSoon();
}

void YouTubeLoginWindow::closeSoon() {
  scheduler_.after(YouTubeSignIn::closeDelay, [weak = weak_from_this()] {
    // As if the teacher clicked the close button, unless they just did.
    if (const auto self = weak.lock(); self && self->isOpen()) self->closed();
  });
}

void YouTubeLoginWindow::show() {
  if (!window_) makeWindow();
  centre();
  gtk_widget_show_all(window_.get());
  gtk_window_present_with_time(window(), presentationTime(window_.get()));
}

// Every time: the teacher may have moved to another display since.
void YouTubeLoginWindow::centre() {
  GtkRequisition size;
  gtk_widget_get_preferred_size(window_.get(), nullptr, &size);
  centreUnderPointer(window(), size.width, size.height);
}

bool YouTubeLoginWindow::isOpen() const { return window_ && gtk_widget_get_visible(window_.get()); }

std::string YouTubeLoginWindow::statusText() const { return YouTubeSignIn::statusText(loggedIn_); }

void YouTubeLoginWindow::makeWindow() {
  WebKitCookieManager* cookies = WebDataStore::cookies();
  // The sign-in goes through Google's pages and back to YouTube: the view must follow it.
  view_ = std::make_unique<TaviWebView>(TaviWebView::Options{.ephemeral = false, .stayOnPage = false});
  gtk_widget_set_size_request(view_->widget(), width, height);

  // GTK owns top-level windows; ours is an extra reference, and the window is destroyed by hand.
  window_ = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  const std::string title =
      loc("유튜브 로그인 · 끝나면 창이 저절로 닫혀요", "YouTube sign-in · this window closes by itself when you're done");
  gtk_window_set_title(window(), title.c_str());
  gtk_window_set_resizable(window(), FALSE);
  gtk_container_add(GTK_CONTAINER(window_.get()), view_->widget());
  if (application_) gtk_application_add_window(application_, window());

  connections_.push_back(connectSignal(window_.get(), "delete-event", [this](GtkWidget*, GdkEvent*) -> gboolean {
    closed();
    return TRUE;
  }));
  connections_.push_back(connectSignal(cookies, "changed", [weak = weak_from_this()](WebKitCookieManager*) {
    if (const auto self = weak.lock()) self->refresh();
  }));
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_->widget()), loginURL_.c_str());
}

// Closing hides the window, which keeps its page for the next show().
void YouTubeLoginWindow::closed() {
  gtk_widget_hide(window_.get());
  refresh();
  scheduler_.after(0, [weak = weak_from_this()] {
    if (const auto self = weak.lock(); self && self->onClosed) self->onClosed();
  });
}

}  // namespace tavi
