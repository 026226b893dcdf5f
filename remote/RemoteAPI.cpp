/*
 * Answers the phone remote's HTTP requests. handle() charges the client's request bucket, then
 * sends /api/ paths to api() and the rest to page(). api() checks path, method and token in that
 * order before it returns the state, opens the event stream or goes on to command(). There a
 * second bucket is charged, and a reader from the action table turns the JSON value into an Order
 * for the desk. Until setToken() supplies a token that is not empty, the API routes answer 401.
 */
#include "remote/RemoteAPI.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

#include "base/JsonNumber.h"
#include "links/StartValue.h"
#include "remote/RemoteAnswers.h"
#include "remote/RemoteToken.h"
#include "timer/TimerEngine.h"

namespace tavi {

namespace {

constexpr std::string_view bearer = "Bearer ";
// {"a": ..., "v": {"min": ..., "label": ...}} is two levels; nothing a command means goes deeper.
constexpr int maxDepth = 4;

// Whether `value` nests no more than `levels` arrays and objects.
bool within(const nlohmann::json& value, int levels) {
  // Plain values use up no level: with 4 levels [[[[1]]]] passes and [[[[[1]]]]] does not.
  if (!value.is_structured()) return true;
  if (levels == 0) return false;
  return std::ranges::all_of(value, [levels](const nlohmann::json& item) { return within(item, levels - 1); });
}

// A label the engine kept may hold bytes that are not UTF-8; they must not end the answer.
std::string jsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

RemoteResponse withHeader(RemoteResponse response, std::string name, std::string value) {
  response.headers.emplace_back(std::move(name), std::move(value));
  return response;
}

RemoteResponse tooMany() { return withHeader(remoteError(429, "too many requests"), "Retry-After", "1"); }

// Kept apart from Command because it goes to the desk's setMusicOn() and not to run().
struct MusicSwitch {
  bool on;
};
using Order = std::variant<Command, MusicSwitch>;
// What a command's value asks for; none when the value breaks the action's rules.
using Reader = std::optional<Order> (*)(const nlohmann::json& value);

std::optional<Order> readStart(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto min = value.find("min");
  const auto minutes = min == value.end() ? std::nullopt : finiteNumber(*min);
  if (!minutes) return std::nullopt;
  std::optional<std::string> label;
  if (const auto text = value.find("label"); text != value.end()) {
    // The label may be left out, but one that is present must be a string with text in it: an
    // empty label refuses the whole command.
    if (!text->is_string() || text->get_ref<const std::string&>().empty()) return std::nullopt;
    label = startLabel(text->get_ref<const std::string&>());
  }
  return command::Start{startMinutes(*minutes), std::move(label)};
}

std::optional<Order> readAdjust(const nlohmann::json& value) {
  const auto minutes = finiteNumber(value);
  // 2.5 and 0 are refused. The range is tested while the number is still a double, since casting
  // one that does not fit an int is undefined.
  if (!minutes || *minutes != std::trunc(*minutes) || *minutes == 0 || std::abs(*minutes) > TimerEngine::maxMinutes)
    return std::nullopt;
  return command::Adjust{static_cast<int>(*minutes)};
}

std::optional<Order> readMusicOn(const nlohmann::json& value) {
  if (!value.is_boolean()) return std::nullopt;
  return MusicSwitch{value.get<bool>()};
}

// "finish" and "test" ignore their value, so any value is accepted with them. The keys are views
// of string literals, which live as long as the table.
const std::unordered_map<std::string_view, Reader>& actions() {
  static const std::unordered_map<std::string_view, Reader> table = {
      {"start", readStart},
      {"adjust", readAdjust},
      {"finish", [](const nlohmann::json&) -> std::optional<Order> { return command::Finish{}; }},
      {"test", [](const nlohmann::json&) -> std::optional<Order> { return command::StartTest{testSeconds}; }},
      {"musicOn", readMusicOn},
  };
  return table;
}

enum class Answer { state, events, command };

struct Route {
  std::string_view method;
  Answer answer;
};

const std::unordered_map<std::string_view, Route>& routes() {
  static const std::unordered_map<std::string_view, Route> table = {
      {"/api/state", {"GET", Answer::state}},
      {"/api/events", {"GET", Answer::events}},
      {"/api/command", {"POST", Answer::command}},
  };
  return table;
}

}  // namespace

RemoteAPI::RemoteAPI(RemoteDesk& desk, RemotePages pages) : desk_(desk), pages_(std::move(pages)) {}

void RemoteAPI::setToken(std::string token) { token_ = std::move(token); }

RemoteResponse RemoteAPI::handle(const RemoteRequest& request, double now) {
  // The bucket is charged before anything else is looked at, so requests with a wrong token or an
  // unknown path count too. The common headers go on every answer, the 429 included.
  return withRemoteHeaders(!requests_.take(request.client, now) ? tooMany()
                            : request.path.starts_with("/api/") ? api(request, now)
                                                                : page(request));
}

// A server-sent event ends at a blank line. The JSON is dumped without indentation and escapes
// line breaks inside strings, so it stays on the one data line.
std::string RemoteAPI::event() const { return "data: " + jsonText(desk_.state()) + "\n\n"; }

RemoteResponse RemoteAPI::page(const RemoteRequest& request) const {
  // Pages need no token: the pairing link carries it after the #, a part browsers do not send to
  // the server.
  const RemotePage* found = pages_.find(request.path);
  if (!found) return remoteError(404, "not found");
  if (request.method != "GET") return withHeader(remoteError(405, "method not allowed"), "Allow", "GET");
  return {.contentType = found->contentType, .body = found->body};
}

RemoteResponse RemoteAPI::api(const RemoteRequest& request, double now) {
  const auto route = routes().find(request.path);
  if (route == routes().end()) return remoteError(404, "not found");
  if (request.method != route->second.method)
    return withHeader(remoteError(405, "method not allowed"), "Allow", std::string(route->second.method));
  if (!authorized(request)) return withHeader(remoteError(401, "unauthorized"), "WWW-Authenticate", "Bearer");
  switch (route->second.answer) {
    case Answer::state: return state();
    // The body is the first event, so a new follower has the current state without waiting for a
    // change.
    case Answer::events: return {.contentType = "text/event-stream", .body = event(), .stream = true};
    case Answer::command: return command(request, now);
  }
  return remoteError(404, "not found");
}

bool RemoteAPI::authorized(const RemoteRequest& request) const {
  // With no token set, a header of "Bearer " and nothing after it would otherwise be compared with
  // an empty token.
  if (token_.empty() || !request.authorization || !request.authorization->starts_with(bearer)) return false;
  return RemoteToken::same(std::string_view(*request.authorization).substr(bearer.size()), token_);
}

RemoteResponse RemoteAPI::command(const RemoteRequest& request, double now) {
  // handle() has already charged the request bucket, so a command must find a token in both.
  if (!commands_.take(request.client, now)) return tooMany();
  if (request.body.size() > maxBody) return remoteError(413, "body too large");
  // Passing false turns parser exceptions off; bad input comes back as a discarded value instead.
  const auto body = nlohmann::json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !within(body, maxDepth)) return remoteError(400, "bad JSON");
  if (!body.is_object()) return remoteError(400, "not an object");
  const auto action = body.find("a");
  // get_ref throws on a value that is not a string, so the type is tested first. A missing or
  // non-string action ends up like an unknown one.
  const auto reader = action != body.end() && action->is_string()
                          ? actions().find(action->get_ref<const std::string&>())
                          : actions().end();
  if (reader == actions().end()) return remoteError(400, "unknown action");
  const auto value = body.find("v");
  // A missing "v" is read as null, which "start" and "musicOn" refuse.
  const auto order = reader->second(value == body.end() ? nlohmann::json() : *value);
  if (!order) return remoteError(400, "bad value");
  if (const auto* music = std::get_if<MusicSwitch>(&*order))
    desk_.setMusicOn(music->on);
  else
    desk_.run(std::get<Command>(*order));
  // Read after the order was handed over, so the phone need not ask again.
  return state();
}

RemoteResponse RemoteAPI::state() const { return {.contentType = "application/json", .body = jsonText(desk_.state())}; }

}  // namespace tavi
