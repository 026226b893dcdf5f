/*
 * Tracks the server's open connections by socket and enforces their limits from libsoup's signals.
 * Each request passes through started: the first on a socket must be admitted, later ones reuse
 * the entry, and both get body checks hooked to their message. The entry goes when its first
 * message reports the connection closed.
 */
#include "remote/SoupConnections.h"

#include <algorithm>
#include <string>

#include "platform/GObjectPtr.h"
#include "remote/RemoteAPI.h"
#include "remote/RemoteAnswers.h"
#include "remote/RemoteServer.h"
#include "remote/SoupReply.h"

namespace tavi {

namespace {

// A body of exactly maxBody passes: 4096 bytes are accepted, 4097 refused. A chunked body
// announces no length, so it is left to the got-chunk check.
bool announcesTooMuch(SoupServerMessage* message) {
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  return soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
         soup_message_headers_get_content_length(headers) > static_cast<goffset>(RemoteAPI::maxBody);
}

void refuseBody(SoupServerMessage* message) { replyAndClose(message, withRemoteHeaders(remoteError(413, "body too large"))); }

}  // namespace

struct SoupConnections::Connection {
  // The peer's address.
  std::string client;
  // The connection's first request: it hears the connection close, however many follow it.
  GObjectPtr<SoupServerMessage> first;
  SignalConnection closed;
  // The body of the request being read now.
  SignalConnection headers;
  SignalConnection chunk;
};

SoupConnections::SoupConnections(SoupServer* server)
    : requestStarted_(connectSignal(server, "request-started", [this](SoupServer*, SoupServerMessage* message) {
        started(message);
      })) {}

SoupConnections::~SoupConnections() = default;

void SoupConnections::started(SoupServerMessage* message) {
  GSocket* socket = soup_server_message_get_socket(message);
  if (!socket || (!open_.contains(socket) && !admit(socket, message))) return;
  Connection& connection = *open_.at(socket);
  // Assigned anew for each request, so the entry watches the current message and not the one
  // before it.
  connection.headers = connectSignal(message, "got-headers", [](SoupServerMessage* request) {
    if (announcesTooMuch(request)) refuseBody(request);
  });
  connection.chunk = connectSignal(message, "got-chunk", [](SoupServerMessage* request, GBytes*) {
    if (soup_server_message_get_request_body(request)->length > static_cast<goffset>(RemoteAPI::maxBody))
      refuseBody(request);
  });
}

bool SoupConnections::admit(GSocket* socket, SoupServerMessage* message) {
  const char* host = soup_server_message_get_remote_host(message);
  // Peers without a known address share the empty name, and so one per-client limit.
  std::string client = host ? host : "";
  const auto fromClient =
      std::ranges::count_if(open_, [&](const auto& entry) { return entry.second->client == client; });
  // Counted before the new one is added: with 16 open from one address the seventeenth is shut,
  // even if fewer than 64 are open overall.
  if (open_.size() >= static_cast<std::size_t>(RemoteServer::maxConnections) ||
      fromClient >= RemoteServer::maxConnectionsPerClient) {
    // libsoup reads the end of the stream at once and lets the connection go.
    g_socket_shutdown(socket, TRUE, TRUE, nullptr);
    return false;
  }
  g_socket_set_timeout(socket, idleSeconds);
  auto connection = std::make_unique<Connection>();
  connection->client = std::move(client);
  connection->first = GObjectPtr<SoupServerMessage>::ref(message);
  // Erasing the entry also frees its place for the next connection.
  connection->closed =
      connectSignal(message, "disconnected", [this, socket](SoupServerMessage*) { open_.erase(socket); });
  open_.emplace(socket, std::move(connection));
  return true;
}

}  // namespace tavi
