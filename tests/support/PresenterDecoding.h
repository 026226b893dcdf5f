#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace tavi::test {

// A link as LibreOffice Impress hands it over from an ODF file: its import decodes the
// percent-escapes into raw letters and spaces but keeps those of '%', '&', '=' and '/' (measured
// on 7.4). Brackets, '#', '+' and '?' come out raw here, the harder case.
inline std::string decodedAsPresenter(std::string_view link) {
  const auto hex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string out;
  for (std::size_t i = 0; i < link.size(); ++i) {
    if (link[i] == '%' && i + 2 < link.size() && std::isxdigit(static_cast<unsigned char>(link[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(link[i + 2]))) {
      const char byte = static_cast<char>(hex(link[i + 1]) * 16 + hex(link[i + 2]));
      if (std::string_view("%&=/").find(byte) == std::string_view::npos) {
        out += byte;
        i += 2;
        continue;
      }
    }
    out += link[i];
  }
  return out;
}

}  // namespace tavi::test
