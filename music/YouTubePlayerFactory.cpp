#include "music/YouTubePlayerFactory.h"

#include "music/GtkPlayerPanel.h"
#include "web/TaviWebView.h"
#include "web/WebDataStore.h"

namespace tavi {

std::shared_ptr<YouTubePlayerWindow> makeYouTubePlayer(SettingsStore& settings, Scheduler& scheduler,
                                                       DisplayList& displays, YouTubePlayerWindow::Options options) {
  // The persistent store (so a YouTube sign-in applies) must be set up before the first view that
  // uses it. The page may play sound without a click and lets YouTube's frame navigate inside it.
  WebDataStore::cookies();
  auto page = std::make_unique<TaviWebView>(
      TaviWebView::Options{.messageHandler = "yt", .ephemeral = false, .stayOnPage = false, .autoplay = true});
  auto panel = std::make_unique<GtkPlayerPanel>(page->widget(), YouTubePlayerWindow::size);
  return YouTubePlayerWindow::create(std::move(page), std::move(panel), displays, scheduler, settings,
                                     std::move(options));
}

}  // namespace tavi
