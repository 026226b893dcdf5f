#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/URLComponents.h"
#include "links/LinkText.h"
#include "links/URLCommand.h"

using tavi::URLCommand;
using tavi::URLComponents;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool isFullyEncoded(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' ? !URLComponents::startsWithPercentEscape(text.substr(i))
                       : !URLComponents::mayStandAsIs(text[i])) {
      return false;
    }
  }
  return true;
}

void checkParse(std::string_view url) {
  auto command = URLCommand::parse(url);
  auto route = URLCommand::route(url);
  require(command ? route == URLCommand::Route(URLCommand::Run{*command})
                  : route == URLCommand::Route(URLCommand::Ignore{}));
  // Only a text that needs no escaping can be a command.
  require(!command || isFullyEncoded(url));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  checkParse(raw);
  auto encoded = tavi::encodeLinkText(raw);
  require(isFullyEncoded(encoded));
  require(tavi::encodeLinkText(encoded) == encoded);
  // Only brackets and '#' of a text that needs no escaping are escaped, where they stand for the
  // teacher's text rather than an IP literal or a fragment.
  require(!isFullyEncoded(raw) || raw.find_first_of("[]#") != std::string_view::npos || encoded == raw);
  checkParse(encoded);
  return 0;
}
