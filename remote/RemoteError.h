#pragma once

#include <string_view>

#include "remote/RemoteExchange.h"

namespace tavi {

// A refusal as every /api/ answer carries it: {"error": reason}, never cached.
RemoteResponse remoteError(int status, std::string_view reason);

}  // namespace tavi
