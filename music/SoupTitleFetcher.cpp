#include "music/SoupTitleFetcher.h"

#include <memory>
#include <optional>
#include <string_view>

namespace tavi {

namespace {

// One lookup from request to answer; GLib holds it until it is answered.
struct PendingLookup {
  TitleLookup::Done done;
  GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  guint timer = 0;
};

// Takes the lookup back from GLib and answers it.
void finish(gpointer data, std::optional<std::string> title) {
  std::unique_ptr<PendingLookup> lookup(static_cast<PendingLookup*>(data));
  if (lookup->timer) g_source_remove(lookup->timer);
  lookup->done(std::move(title));
}

// The timer only cancels; the cancelled request still ends in `answered`, once.
gboolean timedOut(gpointer data) {
  auto* lookup = static_cast<PendingLookup*>(data);
  lookup->timer = 0;
  g_cancellable_cancel(lookup->cancellable.get());
  return G_SOURCE_REMOVE;
}

void answered(GObject* session, GAsyncResult* result, gpointer data) {
  g_autoptr(GBytes) body = soup_session_send_and_read_finish(SOUP_SESSION(session), result, nullptr);
  std::optional<std::string> title;
  if (body) {
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
    title = TitleLookup::titleFrom(std::string_view(bytes ? bytes : "", size));
  }
  finish(data, std::move(title));
}

// A request that cannot be made still answers later, never inside the call.
gboolean unanswerable(gpointer data) {
  finish(data, std::nullopt);
  return G_SOURCE_REMOVE;
}

}  // namespace

SoupTitleFetcher::SoupTitleFetcher(std::string host, std::chrono::milliseconds timeout)
    : host_(std::move(host)), timeout_(timeout), session_(GObjectPtr<SoupSession>::adopt(soup_session_new())) {}

void SoupTitleFetcher::fetchYouTubeTitle(const std::string& url, Done done) {
  auto lookup = std::make_unique<PendingLookup>(PendingLookup{.done = std::move(done)});
  auto message = GObjectPtr<SoupMessage>::adopt(soup_message_new("GET", requestURL(host_, url).c_str()));
  if (!message) {
    g_idle_add(unanswerable, lookup.release());
    return;
  }
  lookup->timer = g_timeout_add(static_cast<guint>(timeout_.count()), timedOut, lookup.get());
  GCancellable* cancellable = lookup->cancellable.get();
  soup_session_send_and_read_async(session_.get(), message.get(), G_PRIORITY_DEFAULT, cancellable, answered,
                                   lookup.release());
}

}  // namespace tavi
