// A stand-in, for the server's tests until the real API arrives.
#include "remote/RemoteAPI.h"

#include "remote/RemoteError.h"

namespace tavi {

RemoteAPI::RemoteAPI(RemoteDesk& desk, RemotePages pages) : desk_(desk), pages_(std::move(pages)) {}

void RemoteAPI::setToken(std::string token) { token_ = std::move(token); }

std::string RemoteAPI::event() const { return "data: " + desk_.state().dump() + "\n\n"; }

RemoteResponse RemoteAPI::handle(const RemoteRequest& request, double) {
  if (request.path.starts_with("/api/")) return api(request);
  const RemotePage* page = pages_.find(request.path);
  if (!page) return remoteError(404, "not found");
  return {.contentType = page->contentType, .body = page->body};
}

RemoteResponse RemoteAPI::api(const RemoteRequest& request) {
  if (token_.empty() || request.authorization != "Bearer " + token_) {
    auto refused = remoteError(401, "unauthorized");
    refused.headers.emplace_back("WWW-Authenticate", "Bearer");
    return refused;
  }
  if (request.body.size() > maxBody) return remoteError(413, "body too large");
  RemoteResponse state{.contentType = "application/json", .body = desk_.state().dump(), .headers = {{"Cache-Control", "no-store"}}};
  if (request.path == "/api/state" && request.method == "GET") return state;
  if (request.path == "/api/events" && request.method == "GET")
    return {.contentType = "text/event-stream", .body = event(), .headers = {{"Cache-Control", "no-store"}}, .stream = true};
  if (request.path == "/api/command" && request.method == "POST") {
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || body.value("a", "") != "finish") return remoteError(400, "unknown action");
    desk_.run(command::Finish{});
    state.body = desk_.state().dump();
    return state;
  }
  return remoteError(404, "not found");
}

}  // namespace tavi
