#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Scheduler.h"
#include "base/SettingsStore.h"
#include "music/AudioFileProbe.h"
#include "music/LocalMusicSource.h"
#include "music/TrackPlayer.h"

namespace tavi {

// Plays the audio files of one folder, one after another in name order, looping over the folder.
// Remembers the folder and the place in it (file and second) in the settings, skips files that
// do not open as audio, and reports its failures as codes through onError. Main thread only.
class FileSource final : public LocalMusicSource, public std::enable_shared_from_this<FileSource> {
 public:
  static constexpr std::string_view folderKey = "music.files.folder";
  static constexpr std::string_view posKey = "music.files.pos";

  static constexpr int errNoFiles = 9010;
  static constexpr int errFolderGone = 9011;
  static constexpr int errNonePlayable = 9013;
  static constexpr int errNoAccess = 9014;

  // Ogg and Opus as well: GStreamer plays them.
  static constexpr std::array<std::string_view, 13> audioExtensions = {
      "mp3", "m4a", "aac", "wav", "aif", "aiff", "aifc", "caf", "flac", "m4p", "ogg", "oga", "opus"};
  // A saved place this close to the end of its track starts the track over.
  static constexpr double endMargin = 0.05;

  // Reads the folder from the settings; `settings` must outlive the source.
  static std::shared_ptr<FileSource> create(SettingsStore& settings, std::shared_ptr<Scheduler> scheduler,
                                            std::shared_ptr<AudioFileProbe> probe,
                                            std::shared_ptr<TrackPlayer> player);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // All four arguments are ignored: the folder is read anew.
  void load(const std::string& videoID, const std::optional<std::string>& list, double start, int index) override;
  void play() override;
  void playAt(int index) override;
  void next() override;
  void reloadIfNeeded() override {}
  void pause() override;
  void seek(double seconds) override;
  void setVolume(int volume) override;
  // The time is always NaN: this source reports only its index this way.
  void currentPosition(std::function<void(double seconds, int index)> done) override;

  bool hasFolder() const override { return folder_.has_value(); }
  std::optional<std::string> title(const std::string& key) override;
  nlohmann::json controlInfo() const override;

  void setFolder(const std::string& path) override;
  // Writes the current place, when there is one.
  void savePosition();
  // Test hook for an offline player; see TrackPlayer::renderOffline.
  std::optional<std::vector<float>> renderOffline(std::uint32_t frames);

  const std::optional<std::string>& folder() const { return folder_; }
  // File names of the playable tracks of the last load, in play order.
  std::vector<std::string> trackNames() const;
  // File names of the candidates of the last load that did not open, in name order.
  const std::vector<std::string>& skippedNames() const { return skippedNames_; }
  int volume() const { return volumeLevel_; }
  bool isPlaying() const { return playing_; }

 private:
  struct Track {
    std::filesystem::path file;
    AudioFileInfo info;
  };
  struct WallStart {
    std::chrono::steady_clock::time_point at;
    double sec;
  };
  // A listing that failed gives the code to report instead.
  struct Listing {
    std::vector<std::filesystem::path> candidates;
    std::optional<int> error;
  };

  FileSource(SettingsStore& settings, std::shared_ptr<Scheduler> scheduler, std::shared_ptr<AudioFileProbe> probe,
             std::shared_ptr<TrackPlayer> player);

  Listing listCandidates() const;
  void loaded(const std::vector<std::filesystem::path>& candidates, const AudioFileProbe::Results& results);
  void restorePlace();
  bool openCurrent();
  void schedule(std::size_t failuresBefore = 0);
  void segmentEnded(std::uint64_t generation, SegmentEnd end, std::size_t failuresBefore);
  void advance(int to, std::size_t failures = 0);
  void stopPlayback();
  // Stops the segment for good: its end, should it still come, is ignored.
  void halt();
  void startClock(double seconds);
  double currentSeconds() const;
  std::string token() const;
  bool indexInTracks() const;
  void report(int code);

  SettingsStore& settings_;
  std::shared_ptr<Scheduler> scheduler_;
  std::shared_ptr<AudioFileProbe> probe_;
  std::shared_ptr<TrackPlayer> player_;

  std::optional<std::string> folder_;
  std::vector<Track> tracks_;
  std::vector<std::string> skippedNames_;
  // The folder probe in flight; replacing it drops the older answer.
  AudioFileProbe::Ticket loading_;
  int index_ = 0;
  std::optional<Track> file_;
  std::int64_t segmentStart_ = 0;
  double pausedAt_ = 0;
  bool playing_ = false;
  std::optional<WallStart> wallStart_;
  // Changed by every schedule and stop: a segment's end is acted on only while it still matches.
  std::uint64_t generation_ = 0;
  int volumeLevel_ = 60;
  std::map<std::string, std::string> titles_;
};

}  // namespace tavi
