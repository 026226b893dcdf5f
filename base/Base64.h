#pragma once

#include <string>
#include <string_view>

namespace tavi::Base64 {

// The standard alphabet, padded with "=" (RFC 4648, section 4), as data: URLs carry it.
std::string encode(std::string_view bytes);
// The URL and file name safe alphabet, without padding (RFC 4648, section 5).
std::string encodeURL(std::string_view bytes);

}  // namespace tavi::Base64
