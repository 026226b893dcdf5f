#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "music/PlaylistLink.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool isIdentifier(std::string_view text) {
  return std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto link = tavi::parsePlaylistInput(text);
  // Whatever was pasted, a rejection has a text to show.
  require(!tavi::playlistInputError(text).empty());
  if (!link) return 0;

  // Only well-formed identifiers reach the player, and at least one of them.
  require(link->id.empty() || (link->id.size() == 11 && isIdentifier(link->id)));
  require(!link->list || (link->list->size() >= 10 && isIdentifier(*link->list)));
  require(!link->id.empty() || link->list);
  // The link for the title lookup is the input, at most with a scheme put in front.
  require(!link->url.empty() && text.find(link->url.starts_with("https://") ? link->url.substr(8) : link->url) !=
                                    std::string_view::npos);
  // The link says the same when it is read again.
  require(tavi::youTubeID(link->url).value_or("") == link->id);
  require(tavi::youTubeListID(link->url) == link->list);
  require(tavi::parsePlaylistInput(link->url) == link);
  return 0;
}
