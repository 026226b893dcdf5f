#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <string>

#include "base/WebAddress.h"
#include "music/TitleLookup.h"
#include "platform/GObjectPtr.h"

namespace tavi {

// Title lookups over libsoup. Answers arrive through the GLib main loop of the calling
// (main) thread, which never waits for the network. A lookup in flight finishes and calls
// its `done` even when the fetcher is gone.
class SoupTitleFetcher : public TitleLookup {
 public:
  // `host` is a name with an optional port; tests give a loopback server and a short timeout.
  explicit SoupTitleFetcher(std::string host = WebAddress::oEmbedHost(),
                            std::chrono::milliseconds timeout = TitleLookup::timeout);

  void fetchYouTubeTitle(const std::string& url, Done done) override;

 private:
  std::string host_;
  std::chrono::milliseconds timeout_;
  GObjectPtr<SoupSession> session_;
};

}  // namespace tavi
