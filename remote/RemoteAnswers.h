#pragma once

#include <string_view>

#include "remote/RemoteExchange.h"

namespace tavi {

// A refusal: {"error": reason} as JSON.
RemoteResponse remoteError(int status, std::string_view reason);
// `response` with the headers every answer of the remote carries, the server's own refusals too:
// nothing is kept, sniffed, referred or loaded from elsewhere.
RemoteResponse withRemoteHeaders(RemoteResponse response);

}  // namespace tavi
