#pragma once

#include <string>
#include <string_view>

namespace tavi {

// The YouTube player page: loads the IFrame player API from `apiScriptURL`, builds a player on
// each load(id, list, start, index) and posts {t, v} reports to the "yt" message handler.
// `origin` is the page's web origin as the player is told it.
std::string playerPageHTML(std::string_view apiScriptURL, std::string_view origin);

}  // namespace tavi
