#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tavi {

// A music back end (the YouTube page, the folder player, or the switch between them) as the
// playlist controller drives it. Reports arrive on the main thread through the callbacks.
class MusicPlayer {
 public:
  virtual ~MusicPlayer() = default;

  // Player state, numbered as YouTube's player does: -1 unstarted, 0 ended, 1 playing,
  // 2 paused, 3 buffering, 5 cued.
  std::function<void(int)> onState;
  // YouTube's error codes and the back ends' own; -1 autoplay was blocked, -2 the player is
  // being restarted after a crash.
  std::function<void(int)> onError;
  // The loaded item can play; the number of songs in the playlist, 0 for a single item.
  std::function<void(int)> onReady;
  // The item now playing changed; its identifier.
  std::function<void(const std::string&)> onVideo;
  // The back end gave up on the playlist.
  std::function<void()> onNoList;

  // `videoID` may be empty when `list` is given; `start` in seconds; `index` in the playlist.
  virtual void load(const std::string& videoID, const std::optional<std::string>& list, double start,
                    int index) = 0;
  virtual void play() = 0;
  virtual void playAt(int index) = 0;
  virtual void next() = 0;
  // Recovers a page or engine that is gone; harmless when all is well.
  virtual void reloadIfNeeded() = 0;
  virtual void pause() = 0;
  virtual void seek(double seconds) = 0;
  // 0...100.
  virtual void setVolume(int volume) = 0;
  // Seconds into the current item and the playlist index; `done` may be called after the
  // call returns.
  virtual void currentPosition(std::function<void(double seconds, int index)> done) = 0;
};

}  // namespace tavi
