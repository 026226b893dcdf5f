/*
 * Builds the oEmbed request address from a link or video identifier and reads the title out of the
 * JSON reply; the derived class does the exchange in between.
 */
#include "music/TitleLookup.h"

#include <nlohmann/json.hpp>

#include "base/WebAddress.h"

namespace tavi {

void TitleLookup::fetchYouTubeVideoTitle(std::string_view videoID, Done done) {
  fetchYouTubeTitle(watchURL(videoID), std::move(done));
}

std::string TitleLookup::watchURL(std::string_view videoID) {
  return WebAddress::url(WebAddress::youTubeHost(), "/watch?v=" + WebAddress::queryValue(videoID));
}

std::string TitleLookup::requestURL(std::string_view host, std::string_view link) {
  // Encoded, so that an "&list=" inside the link stays part of `url`.
  return WebAddress::url(host, "/oembed?url=" + WebAddress::queryValue(link) + "&format=json");
}

std::optional<std::string> TitleLookup::titleFrom(std::string_view body) {
  // Without exceptions, malformed JSON gives a discarded value, which the object check below turns
  // into none.
  auto answer = nlohmann::json::parse(body, nullptr, false);
  if (!answer.is_object()) return std::nullopt;
  auto title = answer.find("title");
  if (title == answer.end() || !title->is_string()) return std::nullopt;
  return title->get<std::string>();
}

}  // namespace tavi
