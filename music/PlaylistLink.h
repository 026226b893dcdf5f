#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavi {

// What a pasted YouTube link names: a video, a playlist, or both.
struct PlaylistLink {
  // The 11-character video identifier; empty when the link names only a playlist.
  std::string id;
  std::optional<std::string> list;
  // The trimmed input, with "https://" in front when it was pasted without a scheme; only
  // the title lookup reads it.
  std::string url;

  bool operator==(const PlaylistLink&) const = default;

  // Hosts are matched as suffixes, so subdomains (mobile, music) count as well.
  static constexpr std::string_view youTubeHost = "youtube.com";
  static constexpr std::string_view shortLinkHost = "youtu.be";
  static constexpr std::string_view noCookieHost = "youtube-nocookie.com";
};

// None when the text names neither a video nor a playlist.
std::optional<PlaylistLink> parsePlaylistInput(std::string_view text);
// The video identifier of a link, or of a bare identifier.
std::optional<std::string> youTubeID(std::string_view text);
// The playlist identifier of any link that carries a "list" item, whatever its host.
std::optional<std::string> youTubeListID(std::string_view text);
// Why parsePlaylistInput refused the text, in the edition's language.
std::string playlistInputError(std::string_view text);

}  // namespace tavi
