#pragma once

#include <webkit2/webkit2.h>

namespace tavi {

// The web engine's context of every web view of the process. What it keeps goes to the edition's
// own folders: data (cookies, storage, the HSTS list, media-key salts) under the support folder,
// caches under the edition's cache folder. Ephemeral views share its processes and keep nothing.
// Persistent views (the YouTube player page and the sign-in window) share its cookies, so a sign-in
// applies to playback and survives a restart.
namespace WebDataStore {

// Made on first use; main thread only.
WebKitWebContext* context();
// The persistent cookie store of the context.
WebKitCookieManager* cookies();

}  // namespace WebDataStore

}  // namespace tavi
