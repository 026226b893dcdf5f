#include "music/TitleLookup.h"

#include <nlohmann/json.hpp>

#include "BuildConfig.h"

namespace tavi {

namespace {

bool isUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Escapes every byte but the unreserved ones, so "&", "=", "#" and "?" stay inside the value.
std::string queryValue(std::string_view text) {
  static constexpr std::string_view hexDigits = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (char c : text) {
    if (isUnreserved(c)) {
      encoded += c;
      continue;
    }
    auto byte = static_cast<unsigned char>(c);
    encoded += {'%', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
  }
  return encoded;
}

bool isLoopback(std::string_view host) {
  auto name = host.starts_with('[') ? host.substr(0, host.find(']') + 1) : host.substr(0, host.find(':'));
  return name == "127.0.0.1" || name == "[::1]" || name == "localhost";
}

}  // namespace

void TitleLookup::fetchYouTubeVideoTitle(std::string_view videoID, Done done) {
  fetchYouTubeTitle(watchURL(videoID), std::move(done));
}

std::string TitleLookup::watchURL(std::string_view videoID) {
  return "https://" + std::string(build::youTubeHost) + "/watch?v=" + queryValue(videoID);
}

std::string TitleLookup::requestURL(std::string_view host, std::string_view link) {
  return (isLoopback(host) ? "http://" : "https://") + std::string(host) + "/oembed?url=" + queryValue(link) +
         "&format=json";
}

std::optional<std::string> TitleLookup::titleFrom(std::string_view body) {
  auto answer = nlohmann::json::parse(body, nullptr, false);
  if (!answer.is_object()) return std::nullopt;
  auto title = answer.find("title");
  if (title == answer.end() || !title->is_string()) return std::nullopt;
  return title->get<std::string>();
}

}  // namespace tavi
