#pragma once

#include <string>
#include <string_view>

namespace tavi::RemoteToken {

// 256 bits from the system's random source, as 43 characters of unpadded base64url; empty when
// the source fails.
std::string make();
// Compares in time that depends only on the lengths, so an answer's timing tells nothing of it.
bool same(std::string_view given, std::string_view token);

}  // namespace tavi::RemoteToken
