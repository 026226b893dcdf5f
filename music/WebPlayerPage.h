#pragma once

#include <gtk/gtk.h>

#include "capsule/TaviWebView.h"
#include "music/PlayerPage.h"

namespace tavi {

// The player page in a web view that shares the persistent web data (so a YouTube sign-in
// applies), may play sound without a click and lets YouTube's frame navigate inside it.
class WebPlayerPage final : public PlayerPage {
 public:
  WebPlayerPage();

  void loadHTML(const std::string& html, const std::string& baseURL) override;
  void evaluate(const std::string& script) override;
  void evaluateForJSON(const std::string& script, std::function<void(nlohmann::json)> done) override;

  GtkWidget* widget() const { return view_.widget(); }

 private:
  static TaviWebView::Options options();

  TaviWebView view_;
};

}  // namespace tavi
