#include "remote/SoupEventStreams.h"

#include <glib-unix.h>

#include "platform/GObjectPtr.h"
#include "platform/Signal.h"
#include "remote/RemoteServer.h"
#include "remote/SoupReply.h"

namespace tavi {

namespace {

struct SourceRelease {
  void operator()(GSource* source) const {
    g_source_destroy(source);
    g_source_unref(source);
  }
};
using SourcePtr = std::unique_ptr<GSource, SourceRelease>;

void append(SoupServerMessage* message, const std::string& text) {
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
  // The client sends nothing after its request: its socket turns readable when it hangs up.
  SourcePtr hangUp;
};

SoupEventStreams::SoupEventStreams() = default;

SoupEventStreams::~SoupEventStreams() = default;

bool SoupEventStreams::open(SoupServerMessage* message, const RemoteResponse& response) {
  GSocket* socket = soup_server_message_get_socket(message);
  if (!socket || streams_.size() >= static_cast<std::size_t>(RemoteServer::maxStreams)) return false;
  replyHead(message, response);
  soup_message_headers_set_encoding(soup_server_message_get_response_headers(message), SOUP_ENCODING_CHUNKED);
  // What was sent is not kept: a stream may stay open for hours.
  soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
  auto stream = std::make_unique<Stream>();
  stream->message = GObjectPtr<SoupServerMessage>::ref(message);
  stream->finished = connectSignal(message, "finished", [this](SoupServerMessage* done) { forget(done); });
  stream->disconnected = connectSignal(message, "disconnected", [this](SoupServerMessage* gone) { forget(gone); });
  stream->hangUp = SourcePtr(g_unix_fd_source_new(g_socket_get_fd(socket), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR)));
  struct HangUp {
    SoupEventStreams* streams;
    SoupServerMessage* message;
  };
  g_source_set_callback(
      stream->hangUp.get(),
      G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer data) -> gboolean {
        const auto* hangUp = static_cast<HangUp*>(data);
        hangUp->streams->end(hangUp->message);
        return G_SOURCE_REMOVE;
      }),
      new HangUp{this, message}, [](gpointer data) { delete static_cast<HangUp*>(data); });
  g_source_attach(stream->hangUp.get(), nullptr);
  streams_.emplace(message, std::move(stream));
  append(message, response.body);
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
    keepAliveTask_.reset();
    send(keepAlive);
    if (!streams_.empty()) keepAliveLater();
  });
}

}  // namespace tavi
