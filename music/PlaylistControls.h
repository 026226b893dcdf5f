#pragma once

namespace tavi {

// What the capsule's music button and volume slider need from the playlist.
class PlaylistControls {
 public:
  virtual ~PlaylistControls() = default;
  // The teacher paused the music during this practice.
  virtual bool userPaused() const = 0;
  // False when there was nothing to pause.
  virtual bool pauseByUser() = 0;
  virtual void resumeByUser() = 0;
  // A volume the teacher chose, 0...100.
  virtual void userSetVolume(int volume) = 0;
};

}  // namespace tavi
