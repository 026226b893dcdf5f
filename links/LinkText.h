#pragma once

#include <string>
#include <string_view>

namespace tavi {

// Presentation programs hand links over with their escapes decoded (raw letters, raw
// spaces, raw brackets and '#'). This escapes again, as UTF-8 bytes, every byte that may not
// stand where it is and leaves the rest as it came, so the link reads as the teacher wrote it:
// bytes that may stand nowhere in a URL, '[' and ']' outside the authority (where they only
// enclose an IP literal) and '#' in the query (a label's "#3", not a fragment). A '%' that
// starts no escape becomes "%25".
std::string encodeLinkText(std::string_view raw);

}  // namespace tavi
