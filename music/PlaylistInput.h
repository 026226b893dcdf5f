#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "music/PlaylistController.h"
#include "music/TitleLookup.h"

namespace tavi {

// A pasted YouTube link becomes the practice music at once; its title is looked up and applied
// while the controller still has that video, then `titleArrived` runs. Answers the error text for
// text that is no usable link, which changes nothing.
std::optional<std::string> applyPlaylistInput(const std::string& text,
                                              const std::shared_ptr<PlaylistController>& playlist,
                                              TitleLookup& titles, std::function<void()> titleArrived);

}  // namespace tavi
