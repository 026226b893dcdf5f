#include "remote/SoupRemoteServer.h"

#include <algorithm>

#include "outputs/Diag.h"
#include "remote/RemoteAPI.h"
#include "remote/RemoteError.h"
#include "remote/SoupReply.h"

namespace tavi {

namespace {

constexpr int highestPort = 65535;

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

// Both families where the machine has both; IPv4 alone where IPv6 cannot listen. False when the
// port is taken.
bool listenOn(SoupServer* server, int port, std::string& failure) {
  for (auto options : {SoupServerListenOptions(0), SOUP_SERVER_LISTEN_IPV4_ONLY}) {
    g_autoptr(GError) error = nullptr;
    if (soup_server_listen_all(server, static_cast<guint>(port), options, &error)) return true;
    failure = error->message;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE)) return false;
  }
  return false;
}

// The port the first listener took (the one asked for, or the one given for 0).
int boundPort(SoupServer* server) {
  GSList* uris = soup_server_get_uris(server);
  const int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return port;
}

}  // namespace

SoupRemoteServer::SoupRemoteServer() = default;

SoupRemoteServer::~SoupRemoteServer() { stop(); }

std::optional<int> SoupRemoteServer::listen(RemoteAPI& api, int port) {
  stop();
  // Paths reach the API as they came, undecoded.
  server_ = GObjectPtr<SoupServer>::adopt(static_cast<SoupServer*>(g_object_new(SOUP_TYPE_SERVER, "raw-paths", TRUE, nullptr)));
  connections_ = std::make_unique<SoupConnections>(server_.get());
  soup_server_add_handler(server_.get(), nullptr, &SoupRemoteServer::handle, this, nullptr);
  const int last = port == 0 ? 0 : std::min(port + portTries - 1, highestPort);
  api_ = &api;
  std::string failure;
  for (int candidate = port; candidate <= last; ++candidate)
    if (listenOn(server_.get(), candidate, failure)) return boundPort(server_.get());
  Diag::log("remote: cannot listen on ports " + std::to_string(port) + "-" + std::to_string(last) + ": " + failure);
  stop();
  return std::nullopt;
}

void SoupRemoteServer::stop() {
  streams_.endAll();
  connections_.reset();
  if (server_) soup_server_disconnect(server_.get());
  server_ = {};
  api_ = nullptr;
}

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
  if (!streams_.open(message, response)) reply(message, remoteError(503, "too many streams"));
}

}  // namespace tavi
