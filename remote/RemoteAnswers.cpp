/*
 * Builds JSON refusals and adds one fixed set of headers to answers. The steps are separate: a
 * refusal carries those headers only once it has gone through withRemoteHeaders.
 */
#include "remote/RemoteAnswers.h"

#include <nlohmann/json.hpp>

namespace tavi {

namespace {
// Scripts and styles load only from the page's own origin, so inline ones do not run.
constexpr std::string_view contentSecurity =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self' data:; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}  // namespace

RemoteResponse remoteError(int status, std::string_view reason) {
  return {.status = status, .contentType = "application/json", .body = nlohmann::json{{"error", reason}}.dump()};
}

RemoteResponse withRemoteHeaders(RemoteResponse response) {
  // These are appended, so a second pass would send each header twice.
  for (auto [name, value] : {std::pair{"Cache-Control", std::string_view("no-store")},
                             std::pair{"X-Content-Type-Options", std::string_view("nosniff")},
                             std::pair{"Referrer-Policy", std::string_view("no-referrer")},
                             std::pair{"Content-Security-Policy", contentSecurity}})
    response.headers.emplace_back(name, value);
  return response;
}

}  // namespace tavi
