#include "platform/WebDataStore.h"

#include <filesystem>
#include <system_error>

#include "base/SupportPaths.h"

namespace tavi::WebDataStore {

WebKitCookieManager* cookies() {
  static WebKitCookieManager* const manager = [] {
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(webkit_web_context_get_default());
    WebKitCookieManager* cookieManager = webkit_website_data_manager_get_cookie_manager(data);
    const auto folder = supportDirectory() / "web";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Without a file WebKit keeps cookies in memory only, and a sign-in would not survive a restart.
    if (!error) {
      webkit_cookie_manager_set_persistent_storage(cookieManager, (folder / "cookies.sqlite").c_str(),
                                                   WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    // The player is a YouTube frame inside our own page: its sign-in cookies are third-party there.
    webkit_cookie_manager_set_accept_policy(cookieManager, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
    return cookieManager;
  }();
  return manager;
}

}  // namespace tavi::WebDataStore
