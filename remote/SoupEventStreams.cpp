/*
 * Holds event-stream answers open and feeds them text as it comes. open sends the head and first
 * event and records the stream; send and the keep-alive timer then append to each recorded
 * message, and unpausing lets libsoup write it out. A stream leaves through forget, whether it was
 * ended here, finished or hung up, and the last one to leave stops the timer.
 */
#include "remote/SoupEventStreams.h"

#include <glib-unix.h>

#include <functional>

#include "platform/GObjectPtr.h"
#include "platform/Signal.h"
#include "remote/RemoteServer.h"
#include "remote/SoupReply.h"

namespace tavi {

namespace {

// Destroying detaches the source from its main context, which holds a reference of its own; unref
// alone would leave the watch running.
struct SourceRelease {
  void operator()(GSource* source) const {
    g_source_destroy(source);
    g_source_unref(source);
  }
};
using SourcePtr = std::unique_ptr<GSource, SourceRelease>;

using HangUp = std::function<void()>;

// Calls `hungUp` once when the socket turns readable: a stream's client sends nothing after its
// request, so that is the end of its side.
SourcePtr watchHangUp(GSocket* socket, HangUp hungUp) {
  SourcePtr source(g_unix_fd_source_new(g_socket_get_fd(socket), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR)));
  // The callback may erase the stream that owns this source; GLib holds the callback data until
  // the dispatch returns.
  g_source_set_callback(
      source.get(),
      G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer data) -> gboolean {
        (*static_cast<HangUp*>(data))();
        return G_SOURCE_REMOVE;
      }),
      new HangUp(std::move(hungUp)), [](gpointer data) { delete static_cast<HangUp*>(data); });
  g_source_attach(source.get(), nullptr);
  return source;
}

void append(SoupServerMessage* message, const std::string& text) {
  // The text is copied, as a caller's string may be gone before it is written.
  soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, text.data(),
                           text.size());
  soup_server_message_unpause(message);
}

}  // namespace

struct SoupEventStreams::Stream {
  GObjectPtr<SoupServerMessage> message;
  // Declared after the message: disconnected before it goes.
  SignalConnection finished;
  SignalConnection disconnected;
  SourcePtr hangUp;
};

SoupEventStreams::SoupEventStreams() = default;

SoupEventStreams::~SoupEventStreams() = default;

bool SoupEventStreams::open(SoupServerMessage* message, const RemoteResponse& response) {
  GSocket* socket = soup_server_message_get_socket(message);
  if (!socket || streams_.size() >= static_cast<std::size_t>(RemoteServer::maxStreams)) return false;
  replyHead(message, response);
  // The final length is unknown, so the answer is sent in chunks.
  soup_message_headers_set_encoding(soup_server_message_get_response_headers(message), SOUP_ENCODING_CHUNKED);
  // What was sent is not kept: a stream may stay open for hours.
  soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
  auto stream = std::make_unique<Stream>();
  stream->message = GObjectPtr<SoupServerMessage>::ref(message);
  stream->finished = connectSignal(message, "finished", [this](SoupServerMessage* done) { forget(done); });
  stream->disconnected = connectSignal(message, "disconnected", [this](SoupServerMessage* gone) { forget(gone); });
  stream->hangUp = watchHangUp(socket, [this, message] { end(message); });
  streams_.emplace(message, std::move(stream));
  append(message, response.body);
  // One timer serves every stream, so one opened 10 seconds after the timer started gets its first
  // keep-alive after 20.
  if (!keepAliveTask_) keepAliveLater();
  return true;
}

void SoupEventStreams::send(const std::string& event) {
  for (const auto& [message, stream] : streams_) append(message, event);
}

void SoupEventStreams::endAll() {
  while (!streams_.empty()) end(streams_.begin()->first);
}

void SoupEventStreams::end(SoupServerMessage* message) {
  soup_message_body_complete(soup_server_message_get_response_body(message));
  soup_server_message_unpause(message);
  forget(message);
}

void SoupEventStreams::forget(SoupServerMessage* message) {
  streams_.erase(message);
  if (streams_.empty() && keepAliveTask_) {
    scheduler_.cancel(*keepAliveTask_);
    keepAliveTask_.reset();
  }
}

void SoupEventStreams::keepAliveLater() {
  keepAliveTask_ = scheduler_.after(keepAliveSeconds, [this] {
    // The task has fired, so its id is dropped first; forget must not cancel a spent one.
    keepAliveTask_.reset();
    send(keepAlive);
    if (!streams_.empty()) keepAliveLater();
  });
}

}  // namespace tavi
