#include "remote/SoupReply.h"

#include <string>

#include "platform/GObjectPtr.h"

namespace tavi {

namespace {

std::string rawResponse(const RemoteResponse& response) {
  std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     soup_status_get_phrase(static_cast<guint>(response.status)) + "\r\n";
  if (!response.contentType.empty()) text += "Content-Type: " + response.contentType + "\r\n";
  for (const auto& [name, value] : response.headers) text += name + ": " + value + "\r\n";
  text += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
  return text + response.body;
}

}  // namespace

void replyHead(SoupServerMessage* message, const RemoteResponse& response) {
  soup_server_message_set_status(message, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  // One request a connection: libsoup never reads a kept-alive connection again, so it would not
  // see the phone drop it, and its socket and place would stay taken.
  soup_message_headers_replace(headers, "Connection", "close");
  if (!response.contentType.empty())
    soup_message_headers_set_content_type(headers, response.contentType.c_str(), nullptr);
}

void reply(SoupServerMessage* message, const RemoteResponse& response) {
  replyHead(message, response);
  soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, response.body.data(),
                           response.body.size());
}

void replyAndClose(SoupServerMessage* message, const RemoteResponse& response) {
  auto socket = GObjectPtr<GSocket>::ref(soup_server_message_get_socket(message));
  auto stream = GObjectPtr<GIOStream>::adopt(soup_server_message_steal_connection(message));
  if (!stream) return;
  // A fresh answer of a few hundred bytes fits the socket's buffer; one that does not is dropped
  // rather than waited for.
  const std::string text = rawResponse(response);
  GOutputStream* out = g_io_stream_get_output_stream(stream.get());
  if (G_IS_POLLABLE_OUTPUT_STREAM(out))
    g_pollable_output_stream_write_nonblocking(G_POLLABLE_OUTPUT_STREAM(out), text.data(), text.size(), nullptr,
                                               nullptr);
  // The end of the answer goes out before the close.
  if (socket) g_socket_shutdown(socket.get(), FALSE, TRUE, nullptr);
  g_io_stream_close(stream.get(), nullptr, nullptr);
}

}  // namespace tavi
