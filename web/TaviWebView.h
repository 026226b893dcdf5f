#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/GObjectPtr.h"
#include "platform/Signal.h"
#include "web/MenuEntry.h"
#include "web/ScriptHost.h"

namespace tavi {

// The web view of every page the application shows, the one ScriptHost. It stays on the page it was given (other
// navigations and new windows are refused), and script messages only count while that page is
// shown, and only from its top frame. The browser's own context menu loses its navigation and inspection items, or is replaced
// by the application's.
class TaviWebView final : public ScriptHost {
 public:
  struct Options {
    // The script message handler the page's top frame posts to (window.webkit.messageHandlers.NAME);
    // frames inside the page have none.
    std::string messageHandler = "tavi";
    // Nothing the page stores (cookies, storage, caches) outlives the process.
    bool ephemeral = false;
    // The page's transparent areas show what lies behind the view.
    bool transparent = false;
    // Every navigation but to the page itself (a reload) is refused, frames included: WebKitGTK
    // does not say which frame navigates. A page that embeds frames from elsewhere turns it off.
    bool stayOnPage = true;
    // Drawn without the accelerated compositor: for a small page that mostly sits still, a GL
    // context (software GL on most projector laptops) costs more memory than it saves.
    bool lightweight = false;
    // Media may start playing without a click on the page.
    bool autoplay = false;
    // Runs in the web process of the first such view still alive, to save that process's memory;
    // the views then die and come back together. The first view decides whether they are ephemeral.
    bool sharedProcess = false;
  };

  explicit TaviWebView(const Options& options);
  TaviWebView(const TaviWebView&) = delete;
  TaviWebView& operator=(const TaviWebView&) = delete;

  bool loadFile(const std::filesystem::path& page, const std::filesystem::path& readAccessRoot) override;
  void loadHTML(const std::string& html, const std::string& baseURI) override;
  void reload() override;
  void evaluate(const std::string& script) override;
  void evaluateForJSON(const std::string& script, std::function<void(nlohmann::json)> done) override;

  // Suppresses the context menu everywhere except over text fields and editable content;
  // made once per process, injected at document start into the top frame.
  static WebKitUserScript* noMenuScript();
  void addUserScript(WebKitUserScript* script);

  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }

  // When set and giving a menu, its entries replace the web engine's context menu.
  std::function<std::optional<std::vector<MenuEntry>>()> customMenu;

 private:
  bool showsHome() const;
  void dispatchMessage(WebKitJavascriptResult* result);
  gboolean decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void prepareMenu(WebKitContextMenu* menu);
  void replaceMenu(WebKitContextMenu* menu, const std::vector<MenuEntry>& entries);

  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebView> view_;
  bool stayOnPage_;
  // The file URI of the loaded page; empty before loadFile.
  std::string home_;
  // Handlers of the custom menu's items, replaced each time a menu opens.
  std::vector<SignalConnection> menuActions_;
  std::vector<SignalConnection> connections_;
};

}  // namespace tavi
