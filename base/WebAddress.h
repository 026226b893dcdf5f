#pragma once

#include <string>
#include <string_view>

namespace tavi {

// Addresses of the outside web services. Their hosts are build settings; tests point all of them
// at one server on loopback (TAVI_TEST_WEB_HOST), which alone is spoken to without TLS.
namespace WebAddress {

// "name" or "name:port".
std::string youTubeHost();
std::string oEmbedHost();
std::string accountsHost();

// https://host/path, or http:// for a loopback host. `path` starts with "/" and may hold a query.
std::string url(std::string_view host, std::string_view path);
// Escapes every byte but the unreserved ones, so "&", "=", "#" and "?" stay inside a query value.
std::string queryValue(std::string_view text);
// Exactly a loopback name with an optional port: "127.0.0.1", "[::1]" or "localhost", then ":digits".
bool isLoopback(std::string_view host);

}  // namespace WebAddress

}  // namespace tavi
