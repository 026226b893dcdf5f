/*
 * Turns a status and a reason into a JSON answer, letting the JSON library escape quotes in the
 * reason.
 */
#include "remote/RemoteError.h"

#include <nlohmann/json.hpp>

namespace tavi {

RemoteResponse remoteError(int status, std::string_view reason) {
  return {.status = status,
          .contentType = "application/json",
          .body = nlohmann::json{{"error", reason}}.dump(),
          .headers = {{"Cache-Control", "no-store"}}};
}

}  // namespace tavi
