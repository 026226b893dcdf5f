#pragma once

#include <memory>

#include "base/DisplayList.h"
#include "base/Scheduler.h"
#include "base/SettingsStore.h"
#include "music/YouTubePlayerWindow.h"

namespace tavi {

// The YouTube back end with its web page and window. `settings`, `scheduler` and `displays`
// must outlive it; GTK must be initialised.
std::shared_ptr<YouTubePlayerWindow> makeYouTubePlayer(
    SettingsStore& settings, Scheduler& scheduler, DisplayList& displays,
    YouTubePlayerWindow::Options options = YouTubePlayerWindow::Options::defaults());

}  // namespace tavi
