#pragma once

#include <webkit2/webkit2.h>

namespace tavi {

// The web data that outlives the process, shared by every web view that is not ephemeral: the
// YouTube player page and the YouTube sign-in window, so a sign-in applies to playback. Its
// cookies are kept on disk in the support folder.
namespace WebDataStore {

// The cookie store, made persistent on first use; main thread only.
WebKitCookieManager* cookies();

}  // namespace WebDataStore

}  // namespace tavi
