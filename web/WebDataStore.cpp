#include "web/WebDataStore.h"

#include <filesystem>

#include "base/FileWrite.h"
#include "base/SupportPaths.h"
#include "platform/GObjectPtr.h"

namespace tavi::WebDataStore {

namespace {
std::filesystem::path webDataDirectory() { return supportDirectory() / "web"; }

// How often a web process weighs its own memory, in seconds. WebKit's own pace woke every web
// process about once a second, also with nothing shown; our pages are small and change slowly.
constexpr double memoryCheckEvery = 60;
}  // namespace

WebKitWebContext* context() {
  // Without folders of its own WebKit would use the program's name under the XDG folders, which is
  // neither edition's folder.
  static WebKitWebContext* const webContext = [] {
    const auto data = webDataDirectory();
    const auto cache = cacheDirectory() / "web";
    // Made here rather than by WebKit, so that they and the folders above them are the user's alone.
    createPrivateDirectories(data);
    createPrivateDirectories(cache);
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    g_autoptr(WebKitMemoryPressureSettings) pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(pressure, memoryCheckEvery);
    return WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(),
                                           "memory-pressure-settings", pressure, nullptr));
  }();
  return webContext;
}

WebKitCookieManager* cookies() {
  static WebKitCookieManager* const manager = [] {
    WebKitCookieManager* cookieManager =
        webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(context()));
    const auto file = webDataDirectory() / "cookies.sqlite";
    // Without a file WebKit keeps cookies in memory only, and a sign-in would not survive a restart.
    // The sign-in is the user's alone: the file is made 0600 before SQLite opens it (an empty file
    // is an empty database), and its journals take its mode.
    if (createPrivateDirectories(file.parent_path()) && makePrivateFile(file)) {
      webkit_cookie_manager_set_persistent_storage(cookieManager, file.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    // The player is a YouTube frame inside our own page: its sign-in cookies are third-party there.
    webkit_cookie_manager_set_accept_policy(cookieManager, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
    return cookieManager;
  }();
  return manager;
}

}  // namespace tavi::WebDataStore
