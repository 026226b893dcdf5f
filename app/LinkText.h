#pragma once

#include <string>
#include <string_view>

namespace tavi {

// Presentation programs hand links over with their escapes decoded (raw letters, raw
// spaces). This escapes again, as UTF-8 bytes, every byte that may not stand in a URL and
// leaves the rest as it came, so the link reads as the teacher wrote it. A '%' that starts
// no escape becomes "%25".
std::string encodeLinkText(std::string_view raw);

}  // namespace tavi
