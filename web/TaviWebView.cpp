/*
 * Wraps a WebKitGTK view and keeps the address of its page in home_, against which messages and,
 * with stayOnPage_, navigations are checked. A message travels from the page's script as a JSON
 * event on the top window to a bridge script in its own world, then through WebKit's handler
 * signal to dispatchMessage, which hands objects to onMessage. Scripts go the other way through
 * evaluate, or evaluateForJSON when a result is wanted. The constructor connects signals and adds
 * the message scripts before a page can load, and both load methods set home_ before they start
 * loading.
 */
#include "web/TaviWebView.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "web/MenuFilter.h"
#include "web/ScriptLiteral.h"
#include "web/WebDataStore.h"

namespace tavi {

namespace {

// Listens in the capture phase, so it acts before handlers on the elements themselves. A target
// without `closest`, such as the document, counts as not editable and gets no menu.
constexpr const char* noMenuSource =
    "document.addEventListener('contextmenu',function(e){var t=e.target;if(!(t&&t.closest&&"
    "t.closest('input,textarea,[contenteditable]')))e.preventDefault()},true)";

// The script world that alone holds the message handler. Only the bridge script below runs in it,
// and only in the top frame, so no frame inside the page (another origin's, a sandboxed one) can post.
constexpr const char* bridgeWorld = "tavi-bridge";

// The page's own scripts keep window.webkit.messageHandlers.NAME.postMessage: in the top frame it
// sends the message as JSON in an event on the top window, which a frame of another origin cannot
// dispatch there; the bridge hands what it hears to the real handler.
std::string pageSource(const std::string& type, const std::string& handler) {
  // dispatchEvent is bound at document start, before the page's own scripts run, so a page that
  // replaces it later does not change how messages leave. `type` and `handler` are spliced in as
  // they are and must already be quoted script literals.
  return "(() => { const dispatch = EventTarget.prototype.dispatchEvent.bind(window);"
         " const handler = Object.freeze({postMessage(message) {"
         " dispatch(new CustomEvent(" + type + ", {detail: JSON.stringify(message)})) }});"
         " Object.defineProperty(window, 'webkit', {value: Object.freeze({messageHandlers:"
         " Object.freeze({[" + handler + "]: handler})})}) })()";
}

std::string bridgeSource(const std::string& type, const std::string& handler) {
  // Events that bubble up from an element have another target and are skipped. So is
  // postMessage(undefined), for which JSON.stringify yields no string.
  return "(() => { const handler = window.webkit.messageHandlers[" + handler + "];"
         " addEventListener(" + type + ", e => { if (e.target !== window || typeof e.detail !== 'string') return;"
         " let message; try { message = JSON.parse(e.detail) } catch (_) { return }"
         " handler.postMessage(message) }) })()";
}

void addTopFrameScript(WebKitUserContentManager* content, const std::string& source, const char* world) {
  // A null `world` means the page's own script world.
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The manager holds its own reference, so the one from creation is given up here.
  webkit_user_script_unref(script);
}

// Scheme, host, port and path, without query or fragment: what makes two URIs the same page.
struct PageAddress {
  std::string scheme;
  std::string host;
  int port = -1;
  std::string path;
  bool operator==(const PageAddress&) const = default;
};

// Gives nothing for a null or unparsable address. A missing host becomes an empty text and a
// missing port stays -1, so such addresses can still be compared. On the same host, /a?x=1 and
// /a#b count as the same page.
std::optional<PageAddress> pageAddress(const char* uri) {
  if (!uri) return std::nullopt;
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return std::nullopt;
  const char* host = g_uri_get_host(parsed);
  return PageAddress{g_uri_get_scheme(parsed), host ? host : "", g_uri_get_port(parsed), g_uri_get_path(parsed)};
}

bool samePage(const char* a, const std::string& b) {
  const auto left = pageAddress(a);
  // An unparsable `a` gives false even when `b` cannot be parsed either, so two bad addresses
  // never match.
  return left && left == pageAddress(b.c_str());
}

MenuItemKind kindOf(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return MenuItemKind::separator;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW: return MenuItemKind::dropped;
    default: return MenuItemKind::other;
  }
}

void filterMenu(WebKitContextMenu* menu) {
  // The items are collected before any is removed, because removal changes the list being walked
  // and the positions from MenuFilter must keep their meaning. For back, separator, copy the kept
  // positions are just {2}, so the first two go.
  std::vector<WebKitContextMenuItem*> items;
  std::vector<MenuItemKind> kinds;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    items.push_back(item);
    kinds.push_back(kindOf(item));
  }
  const auto kept = MenuFilter::kept(kinds);
  // The kept positions are in ascending order, which binary_search requires.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!std::binary_search(kept.begin(), kept.end(), i)) webkit_context_menu_remove(menu, items[i]);
}

GObjectPtr<WebKitWebsitePolicies> policies(bool autoplay) {
  // Without `autoplay`, silent media may still start by itself; only sound waits for the user.
  return GObjectPtr<WebKitWebsitePolicies>::adopt(webkit_website_policies_new_with_policies(
      "autoplay", autoplay ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr));
}

using JSONDone = std::function<void(nlohmann::json)>;

// The view whose web process the views made with sharedProcess join; cleared when it is finalised.
WebKitWebView* processHost = nullptr;

// Drawing without the GPU is chosen when the page is made: changed afterwards, it crashed a web
// process that already drew another page.
GObjectPtr<WebKitSettings> pageSettings(bool lightweight) {
  return GObjectPtr<WebKitSettings>::adopt(
      lightweight ? webkit_settings_new_with_settings("hardware-acceleration-policy",
                                                      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr)
                  : webkit_settings_new());
}

GObjectPtr<WebKitWebView> makeView(const TaviWebView::Options& options, WebKitUserContentManager* content) {
  const auto websitePolicies = policies(options.autoplay);
  const auto settings = pageSettings(options.lightweight);
  // The persistent store takes its cookie file before the first view that uses it.
  if (!options.ephemeral && !(options.sharedProcess && processHost)) WebDataStore::cookies();
  // A related view takes the first view's data store, and WebKit refuses to be told it twice.
  auto view = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(
      options.sharedProcess && processHost
          ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings", settings.get(),
                         "website-policies", websitePolicies.get(), "related-view", processHost, nullptr)
          : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", WebDataStore::context(), "user-content-manager",
                         content, "settings", settings.get(), "is-ephemeral", options.ephemeral,
                         "website-policies", websitePolicies.get(), nullptr)));
  // The first shared view becomes the host without being kept alive by this pointer. Once it is
  // finalised the pointer is null again, and the next shared view takes the role with a new store
  // and process choice.
  if (options.sharedProcess && !processHost) {
    processHost = view.get();
    g_object_add_weak_pointer(G_OBJECT(processHost), reinterpret_cast<gpointer*>(&processHost));
  }
  return view;
}

void deliverJSON(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes back the callback that evaluateForJSON allocated, so it is freed on every path out of
  // here.
  std::unique_ptr<JSONDone> done(static_cast<JSONDone*>(data));
  g_autoptr(GError) error = nullptr;
  auto value =
      GObjectPtr<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
  // Starts as null and stays so when the script failed or its value has no JSON text. Parsing is
  // told not to throw, as this runs inside a C callback; a discarded result is turned into null.
  nlohmann::json json;
  if (value) {
    g_autofree char* text = jsc_value_to_json(value.get(), 0);
    if (text) json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) json = nullptr;
  }
  (*done)(std::move(json));
}

}  // namespace

// content_ is declared before view_ and therefore made first, which makeView relies on.
TaviWebView::TaviWebView(const Options& options)
    : content_(GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new())),
      view_(makeView(options, content_.get())),
      stayOnPage_(options.stayOnPage) {
  // Connected before the handler is registered, so no early message is lost.
  const std::string signal = "script-message-received::" + options.messageHandler;
  // The part after the colons limits the signal to this handler: with the default name it is
  // script-message-received::tavi.
  connections_.push_back(connectSignal(content_.get(), signal.c_str(),
                                       [this](WebKitUserContentManager*, WebKitJavascriptResult* result) {
                                         dispatchMessage(result);
                                       }));
  webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), options.messageHandler.c_str(),
                                                                       bridgeWorld);
  // For the name tavi the literals are 'tavi-message:tavi' and 'tavi'. Both scripts must get the
  // same pair, since the event type is what joins them.
  const std::string type = ScriptLiteral::text("tavi-message:" + options.messageHandler);
  const std::string handler = ScriptLiteral::text(options.messageHandler);
  addTopFrameScript(content_.get(), bridgeSource(type, handler), bridgeWorld);
  addTopFrameScript(content_.get(), pageSource(type, handler), nullptr);

  connections_.push_back(connectSignal(
      view_.get(), "decide-policy",
      [this](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) -> gboolean {
        return decidePolicy(decision, type);
      }));
  connections_.push_back(
      connectSignal(view_.get(), "web-process-terminated", [this](WebKitWebView*, WebKitWebProcessTerminationReason) {
        // A view that shares a process but has loaded nothing yet lost nothing.
        if (onTerminated && !home_.empty()) onTerminated();
      }));
  connections_.push_back(connectSignal(
      view_.get(), "context-menu",
      [this](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*) -> gboolean {
        prepareMenu(menu);
        // FALSE lets WebKit show the menu as prepareMenu left it; TRUE would suppress it.
        return FALSE;
      }));

  if (options.lightweight) {
    // The cache model belongs to the web context, so this also affects other views made from the
    // same context.
    webkit_web_context_set_cache_model(webkit_web_view_get_context(view_.get()),
                                       WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  }
  if (options.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_.get(), &clear);
  }
}

bool TaviWebView::loadFile(const std::filesystem::path& page, const std::filesystem::path& readAccessRoot) {
  std::error_code pageError, rootError;
  // Resolves links and ".." in both paths before they are compared, so a link inside the root that
  // leads elsewhere is judged by where it leads.
  const auto file = std::filesystem::weakly_canonical(page, pageError);
  const auto root = std::filesystem::weakly_canonical(readAccessRoot, rootError);
  if (pageError || rootError) return false;
  // With root /app/web, /app/web/skin/a.html gives skin/a.html and passes, /app/other/a.html gives
  // ../other/a.html and is refused, and the root itself gives "." and is refused.
  const auto inside = file.lexically_relative(root);
  if (inside.empty() || *inside.begin() == ".." || inside == ".") return false;

  g_autofree char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (!uri) return false;
  // Set only after every check has passed, so a refused page leaves the earlier address in place,
  // and before the load, because decidePolicy compares the load's target with it.
  home_ = uri;
  // A file page may load the files it names (scripts, styles, images); nothing wider is enabled.
  webkit_web_view_load_uri(view_.get(), uri);
  return true;
}

void TaviWebView::loadHTML(const std::string& html, const std::string& baseURI) {
  // WebKit reports the base address as the view's own, so it serves as home_ here. It must be a
  // URI that parses, or showsHome stays false and messages are dropped.
  home_ = baseURI;
  webkit_web_view_load_html(view_.get(), html.c_str(), baseURI.c_str());
}

void TaviWebView::evaluate(const std::string& script) {
  // Length -1 means the script ends at its first NUL; ScriptLiteral::text writes a NUL inside a
  // text as \x00. With no callback, a failing script is not reported.
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void TaviWebView::evaluateForJSON(const std::string& script, JSONDone done) {
  // The callback moves to the heap because the result arrives after this call has returned;
  // deliverJSON owns it from then on.
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), -1, nullptr, nullptr, nullptr, &deliverJSON,
                                      new JSONDone(std::move(done)));
}

void TaviWebView::reload() { webkit_web_view_reload(view_.get()); }

WebKitUserScript* TaviWebView::noMenuScript() {
  // Made on the first call and kept until the process ends, so callers must not release it.
  static WebKitUserScript* const script =
      webkit_user_script_new(noMenuSource, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  return script;
}

void TaviWebView::addUserScript(WebKitUserScript* script) {
  // The manager takes its own reference, so one script can serve several views. It is injected
  // when a document starts, so it has to be added before the page loads.
  webkit_user_content_manager_add_script(content_.get(), script);
}

bool TaviWebView::showsHome() const { return !home_.empty() && samePage(webkit_web_view_get_uri(view_.get()), home_); }

void TaviWebView::dispatchMessage(WebKitJavascriptResult* result) {
  // The signal does not say which page posted; whatever the view shows now is the sender.
  if (!onMessage || !showsHome()) return;
  g_autofree char* json = jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0);
  if (!json) return;
  const auto body = nlohmann::json::parse(json, nullptr, false);
  // Text that does not parse gives a discarded value, which is not an object and so is dropped
  // too.
  if (body.is_object()) onMessage(body);
}

gboolean TaviWebView::decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  // FALSE leaves the choice to WebKit's default handling, which applies to all responses and to
  // views that may leave their page.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !stayOnPage_) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Lets through the first load and reloads, as well as moves that change only the query or
    // fragment.
    if (!home_.empty() && samePage(target, home_)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
  }
  // Links, scripts and new windows never take the view away from its page.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void TaviWebView::prepareMenu(WebKitContextMenu* menu) {
  if (customMenu) {
    // A menu without entries still counts as given and leaves the context menu empty; only a
    // missing one falls through to the filter.
    if (const auto entries = customMenu()) {
      replaceMenu(menu, *entries);
      return;
    }
  }
  filterMenu(menu);
}

void TaviWebView::replaceMenu(WebKitContextMenu* menu, const std::vector<MenuEntry>& entries) {
  webkit_context_menu_remove_all(menu);
  // Drops the handlers of the previous menu, whose items are no longer in use.
  menuActions_.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string name = "tavi-menu-" + std::to_string(i);
    auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), nullptr));
    // `run` is copied into the handler, because the entries are gone once prepareMenu returns and
    // the user chooses later.
    menuActions_.push_back(connectSignal(action.get(), "activate",
                                         [run = entries[i].run](GSimpleAction*, GVariant*) {
                                           if (run) run();
                                         }));
    // The menu item keeps the action alive after the local reference ends with this round of the
    // loop.
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), entries[i].title.c_str(), nullptr));
  }
}

}  // namespace tavi
