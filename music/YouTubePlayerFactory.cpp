#include "music/YouTubePlayerFactory.h"

#include "music/GtkPlayerPanel.h"
#include "music/WebPlayerPage.h"

namespace tavi {

std::shared_ptr<YouTubePlayerWindow> makeYouTubePlayer(SettingsStore& settings, Scheduler& scheduler,
                                                       DisplayList& displays, YouTubePlayerWindow::Options options) {
  auto page = std::make_unique<WebPlayerPage>();
  auto panel = std::make_unique<GtkPlayerPanel>(page->widget(), YouTubePlayerWindow::size);
  return YouTubePlayerWindow::create(std::move(page), std::move(panel), displays, scheduler, settings,
                                     std::move(options));
}

}  // namespace tavi
