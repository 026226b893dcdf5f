/*
 * Handles pasted text in two stages: the parsed link reaches the controller before the call
 * returns, while the title follows in a callback that may run later.
 */
#include "music/PlaylistInput.h"

#include <nlohmann/json.hpp>

#include "music/PlaylistLink.h"
#include "outputs/Diag.h"

namespace tavi {

std::optional<std::string> applyPlaylistInput(const std::string& text,
                                              const std::shared_ptr<PlaylistController>& playlist,
                                              TitleLookup& titles, std::function<void()> titleArrived) {
  const auto link = parsePlaylistInput(text);
  if (!link) {
    Diag::log("주소 거절 " + Diag::json(text));
    return playlistInputError(text);
  }
  Diag::log("주소 저장 id=" + link->id + " list=" + link->list.value_or("-"));
  // Must precede the lookup, whose callback compares the controller's videoID with this id. A
  // playlist-only link passes an empty id.
  playlist->setVideo(link->id, link->list, std::nullopt);
  // Held weakly, so a pending lookup does not keep the controller alive.
  titles.fetchYouTubeTitle(link->url, [weak = std::weak_ptr(playlist), id = link->id,
                                       titleArrived = std::move(titleArrived)](std::optional<std::string> title) {
    const auto controller = weak.lock();
    // A title for a video that has since been replaced is dropped.
    if (!controller || !title || controller->videoID() != id) return;
    controller->setTitle(*title);
    if (titleArrived) titleArrived();
  });
  return std::nullopt;
}

}  // namespace tavi
