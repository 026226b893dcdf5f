// Requests to the phone remote: the input's first three lines are the method, the path and the
// Authorization header ("-" for none), the rest is the body. After each one: nothing crashed, the
// answer is one the API gives, and the desk got nothing but what a right token and a valid command
// allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "base/CharacterCount.h"
#include "links/StartValue.h"
#include "remote/RemoteAPI.h"
#include "tests/support/FakeRemoteDesk.h"

using namespace tavi;

namespace {

constexpr std::string_view token = "fuzzTOKENfuzzTOKENfuzzTOKENfuzzTOKENfuzz-_0";

void require(bool condition) {
  if (!condition) std::abort();
}

std::string_view line(std::string_view& input) {
  const std::size_t end = input.find('\n');
  const std::string_view first = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return first;
}

RemoteRequest request(std::string_view input) {
  RemoteRequest request;
  request.method = line(input);
  request.path = line(input);
  if (const std::string_view auth = line(input); auth != "-") request.authorization = std::string(auth);
  request.body = input;
  request.client = "192.168.1.20";
  return request;
}

bool allowed(const Command& command) {
  if (const auto* start = std::get_if<command::Start>(&command))
    return start->minutes >= 1 && start->minutes <= 180 &&
           (!start->label || (!start->label->empty() && characterCount(*start->label) <= 20));
  if (const auto* adjust = std::get_if<command::Adjust>(&command))
    return adjust->minutes != 0 && adjust->minutes >= -180 && adjust->minutes <= 180;
  if (const auto* test = std::get_if<command::StartTest>(&command)) return test->seconds == testSeconds;
  return std::holds_alternative<command::Finish>(command);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static test::FakeRemoteDesk desk;
  static RemoteAPI api = [] {
    RemoteAPI made(desk, {});
    made.setToken(std::string(token));
    return made;
  }();
  // Far enough apart that the limits never run dry between two inputs.
  static double now = 0;
  now += 10;
  desk.commands.clear();
  desk.music.clear();

  const RemoteRequest asked = request({reinterpret_cast<const char*>(data), size});
  const RemoteResponse answer = api.handle(asked, now);
  static const std::set<int> statuses = {200, 400, 401, 404, 405, 413};
  require(statuses.contains(answer.status));
  const bool rightToken = asked.authorization == "Bearer " + std::string(token);
  if (asked.path.starts_with("/api/")) require(answer.status != 200 || rightToken);
  require(answer.status != 413 || asked.body.size() > RemoteAPI::maxBody);

  const std::size_t done = desk.commands.size() + desk.music.size();
  require(done == 0 || (answer.status == 200 && asked.path == "/api/command" && rightToken));
  require(done <= 1);
  for (const Command& command : desk.commands) require(allowed(command));
  return 0;
}
