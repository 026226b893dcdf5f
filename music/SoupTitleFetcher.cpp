#include "music/SoupTitleFetcher.h"

#include <memory>
#include <optional>
#include <string_view>

#include "platform/Signal.h"

namespace tavi {

namespace {

// One lookup from request to answer; GLib holds it until it is answered.
struct PendingLookup {
  TitleLookup::Done done;
  GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  guint timer = 0;
  GObjectPtr<SoupMessage> message;
  SignalConnection restarted;  // declared after the message: disconnected before it goes
  int redirects = 0;
  GObjectPtr<GInputStream> body;
  std::string received;
  char chunk[16384];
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

void readSome(GObject* stream, GAsyncResult* result, gpointer data);

void readMore(PendingLookup* lookup) {
  g_input_stream_read_async(lookup->body.get(), lookup->chunk, sizeof lookup->chunk, G_PRIORITY_DEFAULT,
                            lookup->cancellable.get(), readSome, lookup);
}

// The body is read a chunk at a time and given up past the limit, whatever the server promised.
void readSome(GObject* stream, GAsyncResult* result, gpointer data) {
  auto* lookup = static_cast<PendingLookup*>(data);
  const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
  if (got > 0) lookup->received.append(lookup->chunk, static_cast<std::size_t>(got));
  if (got < 0 || lookup->received.size() > TitleLookup::maxAnswerBytes) return finish(data, std::nullopt);
  if (got == 0) return finish(data, TitleLookup::titleFrom(lookup->received));
  readMore(lookup);
}

bool announcesTooMuch(SoupMessage* message) {
  SoupMessageHeaders* headers = soup_message_get_response_headers(message);
  return soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
         soup_message_headers_get_content_length(headers) > static_cast<goffset>(TitleLookup::maxAnswerBytes);
}

void answered(GObject* session, GAsyncResult* result, gpointer data) {
  auto* lookup = static_cast<PendingLookup*>(data);
  lookup->body = GObjectPtr<GInputStream>::adopt(soup_session_send_finish(SOUP_SESSION(session), result, nullptr));
  if (!lookup->body || announcesTooMuch(lookup->message.get())) return finish(data, std::nullopt);
  readMore(lookup);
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
  // Each redirect restarts the message; one too many cancels the lookup.
  lookup->restarted = connectSignal(message.get(), "restarted", [pending = lookup.get()](SoupMessage*) {
    if (++pending->redirects > TitleLookup::maxRedirects) g_cancellable_cancel(pending->cancellable.get());
  });
  lookup->message = std::move(message);
  SoupMessage* request = lookup->message.get();
  GCancellable* cancellable = lookup->cancellable.get();
  soup_session_send_async(session_.get(), request, G_PRIORITY_DEFAULT, cancellable, answered, lookup.release());
}

}  // namespace tavi
