/*
 * Runs a libsoup server inside the test process. Requests reach the callbacks given to handle only
 * while the main loop runs, so a test must keep it turning. host gives the address for the code
 * under test, and queryItems lets a callback check what was asked.
 */
#pragma once

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/GObjectPtr.h"

namespace tavi::test {

// An HTTP server on a free loopback port, standing in for an outside web service.
class LoopbackServer {
 public:
  using QueryItems = std::vector<std::pair<std::string, std::string>>;

  LoopbackServer() : server_(GObjectPtr<SoupServer>::adopt(soup_server_new(nullptr, nullptr))) {
    g_autoptr(GError) error = nullptr;
    // Port 0 lets the system pick a free port, which host reads back from the server's URIs.
    EXPECT_TRUE(soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error))
        << (error ? error->message : "");
  }

  // `path` null: every path.
  void handle(const char* path, SoupServerCallback callback, gpointer data) {
    soup_server_add_handler(server_.get(), path, callback, data, nullptr);
  }

  // "127.0.0.1:PORT".
  std::string host() const {
    GSList* uris = soup_server_get_uris(server_.get());
    const int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return "127.0.0.1:" + std::to_string(port);
  }

  // The decoded query items of a request, in order.
  static QueryItems queryItems(SoupServerMessage* message) {
    const char* query = g_uri_get_query(soup_server_message_get_uri(message));
    QueryItems items;
    g_auto(GStrv) parts = g_strsplit(query ? query : "", "&", -1);
    for (char** part = parts; *part; ++part) {
      // Splitting comes before decoding, so an escaped '&' or '=' stays inside its item. The limit
      // of two keeps later equals signs in the value: "q=a=b" gives "q" and "a=b". An item without
      // '=' gets an empty value.
      g_auto(GStrv) nameValue = g_strsplit(*part, "=", 2);
      g_autofree char* name = g_uri_unescape_string(nameValue[0], nullptr);
      g_autofree char* value = nameValue[1] ? g_uri_unescape_string(nameValue[1], nullptr) : nullptr;
      items.emplace_back(name ? name : "", value ? value : "");
    }
    return items;
  }

 private:
  GObjectPtr<SoupServer> server_;
};

}  // namespace tavi::test
