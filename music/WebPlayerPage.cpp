#include "music/WebPlayerPage.h"

#include "platform/WebDataStore.h"

namespace tavi {

WebPlayerPage::WebPlayerPage() : view_(options()) {
  view_.onMessage = [this](const nlohmann::json& body) {
    if (onMessage) onMessage(body);
  };
  view_.onTerminated = [this] {
    if (onTerminated) onTerminated();
  };
}

TaviWebView::Options WebPlayerPage::options() {
  // The persistent store must be set up before the first view that uses it.
  WebDataStore::cookies();
  return {.messageHandler = "yt", .ephemeral = false, .stayOnPage = false, .autoplay = true};
}

void WebPlayerPage::loadHTML(const std::string& html, const std::string& baseURL) { view_.loadHTML(html, baseURL); }

void WebPlayerPage::evaluate(const std::string& script) { view_.evaluate(script); }

void WebPlayerPage::evaluateForJSON(const std::string& script, std::function<void(nlohmann::json)> done) {
  // The view answers with text only.
  view_.evaluateForText("JSON.stringify(" + script + ")", [done = std::move(done)](const std::string& text) {
    auto value = nlohmann::json::parse(text, nullptr, false);
    done(value.is_discarded() ? nlohmann::json() : std::move(value));
  });
}

}  // namespace tavi
