/*
 * Runs the phone remote's HTTP server on libsoup. listen builds a server, hooks up the connection
 * limits and the request handler, then tries ports until IPv4 and, if possible, IPv6 listen on
 * one. Each request is copied into a RemoteRequest for the API, and its answer is either sent
 * whole or kept open as an event stream. stop undoes it all, and also runs before listening again,
 * after a failed listen and on destruction.
 */
#include "remote/SoupRemoteServer.h"

#include <netinet/in.h>

#include <algorithm>

#include "outputs/Diag.h"
#include "remote/RemoteAPI.h"
#include "remote/RemoteAnswers.h"
#include "remote/SoupReply.h"

namespace tavi {

namespace {

constexpr int highestPort = 65535;
// A whole classroom's phones connecting at once wait in the kernel's queue, not in retries.
constexpr int backlog = 4 * RemoteServer::maxConnections;

RemoteRequest requestFrom(SoupServerMessage* message) {
  RemoteRequest request{.method = soup_server_message_get_method(message),
                        .path = g_uri_get_path(soup_server_message_get_uri(message))};
  const char* authorization =
      soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Authorization");
  if (authorization) request.authorization = authorization;
  SoupMessageBody* body = soup_server_message_get_request_body(message);
  if (body->length > 0) {
    g_autoptr(GBytes) bytes = soup_message_body_flatten(body);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    request.body.assign(data, size);
  }
  const char* client = soup_server_message_get_remote_host(message);
  request.client = client ? client : "";
  return request;
}

GObjectPtr<GSocket> listeningSocket(GSocketFamily family, int port, GError** error) {
  auto socket = GObjectPtr<GSocket>::adopt(g_socket_new(family, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, error));
  if (!socket) return {};
  // The IPv4 socket takes IPv4; this one stays IPv6.
  if (family == G_SOCKET_FAMILY_IPV6 && !g_socket_set_option(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, TRUE, error))
    return {};
  auto any = GObjectPtr<GInetAddress>::adopt(g_inet_address_new_any(family));
  auto address = GObjectPtr<GSocketAddress>::adopt(g_inet_socket_address_new(any.get(), static_cast<guint16>(port)));
  // The backlog, 4 * 64 = 256, has to be set before the listen call to take effect.
  g_socket_set_listen_backlog(socket.get(), backlog);
  if (!g_socket_bind(socket.get(), address.get(), TRUE, error) || !g_socket_listen(socket.get(), error)) return {};
  return socket;
}

// Tells which port the system picked when the socket was bound to port 0; gives 0 when the address
// cannot be read.
int localPort(GSocket* socket) {
  auto address = GObjectPtr<GSocketAddress>::adopt(g_socket_get_local_address(socket, nullptr));
  return address ? g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(address.get())) : 0;
}

// IPv4 and, where the machine has it, IPv6 on one port; the port, none when it is taken (or
// cannot be listened on).
std::optional<int> listenOn(SoupServer* server, int port, std::string& failure) {
  g_autoptr(GError) error = nullptr;
  const auto v4 = listeningSocket(G_SOCKET_FAMILY_IPV4, port, &error);
  const int bound = v4 ? localPort(v4.get()) : 0;
  // IPv6 takes the number IPv4 was given, so asking for port 0 still ends with one port for both.
  const auto v6 = v4 ? listeningSocket(G_SOCKET_FAMILY_IPV6, bound, &error) : GObjectPtr<GSocket>();
  // Without IPv6 the remote still works on IPv4; with the port taken on IPv6 it moves on.
  if (!v4 || (!v6 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE))) {
    failure = error ? error->message : "";
    return std::nullopt;
  }
  if (!v6) Diag::log(std::string("remote: IPv4 only: ") + error->message);
  // The IPv6 failure may still be held here, and GLib needs an empty error for the next call.
  g_clear_error(&error);
  for (GSocket* socket : {v4.get(), v6.get()}) {
    if (socket && !soup_server_listen_socket(server, socket, SoupServerListenOptions(0), &error)) {
      failure = error->message;
      // IPv4 may already be listening when IPv6 fails; both are dropped so the next candidate port
      // starts afresh.
      soup_server_disconnect(server);
      return std::nullopt;
    }
  }
  return bound;
}

}  // namespace

SoupRemoteServer::SoupRemoteServer() = default;

SoupRemoteServer::~SoupRemoteServer() { stop(); }

std::optional<int> SoupRemoteServer::listen(RemoteAPI& api, int port) {
  stop();
  // Paths reach the API as they came, undecoded.
  server_ = GObjectPtr<SoupServer>::adopt(
      static_cast<SoupServer*>(g_object_new(SOUP_TYPE_SERVER, "raw-paths", TRUE, nullptr)));
  connections_ = std::make_unique<SoupConnections>(server_.get());
  soup_server_add_handler(server_.get(), nullptr, &SoupRemoteServer::handle, this, nullptr);
  // From 8080 the last try is 8099; from 65530 it is 65535, six tries. Port 0 is tried once, as
  // the system picks a free one.
  const int last = port == 0 ? 0 : std::min(port + portTries - 1, highestPort);
  // Set before any socket listens, because answer uses it without a check.
  api_ = &api;
  std::string failure;
  for (int candidate = port; candidate <= last; ++candidate)
    if (const auto bound = listenOn(server_.get(), candidate, failure)) return bound;
  Diag::log("remote: cannot listen on ports " + std::to_string(port) + "-" + std::to_string(last) + ": " + failure);
  stop();
  return std::nullopt;
}

void SoupRemoteServer::stop() {
  // Streams end while the server still exists, and the connection watcher goes before the server
  // whose signals it hears.
  streams_.endAll();
  connections_.reset();
  if (server_) soup_server_disconnect(server_.get());
  server_ = {};
  api_ = nullptr;
}

// api_ is set only between listen and stop, so it doubles as the flag.
bool SoupRemoteServer::listening() const { return api_ != nullptr; }

void SoupRemoteServer::broadcast(const std::string& event) { streams_.send(event); }

void SoupRemoteServer::closeStreams() { streams_.endAll(); }

void SoupRemoteServer::handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
  static_cast<SoupRemoteServer*>(self)->answer(message);
}

void SoupRemoteServer::answer(SoupServerMessage* message) {
  const RemoteResponse response =
      api_->handle(requestFrom(message), static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC);
  if (!response.stream) return reply(message, response);
  // open leaves the message untouched when it refuses, so it can still be answered here.
  if (!streams_.open(message, response)) reply(message, withRemoteHeaders(remoteError(503, "too many streams")));
}

}  // namespace tavi
