#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/SettingsStore.h"
#include "music/LocalMusicSource.h"
#include "music/MusicPlayer.h"
#include "music/MusicSourceKind.h"
#include "music/PlaylistController.h"

namespace tavi {

// The one music player the playlist controller sees: it forwards every call to the back end of
// the selected source (YouTube or a local folder) and lets only that back end's reports through.
// It remembers the selection, turns folder errors into short notices and status texts, and
// answers title lookups of folder tracks.
class MusicSourceHub final : public MusicPlayer, public std::enable_shared_from_this<MusicSourceHub> {
 public:
  // Takes over both back ends' callbacks. `settings` must outlive the hub.
  static std::shared_ptr<MusicSourceHub> create(std::shared_ptr<MusicPlayer> youtube,
                                                std::shared_ptr<LocalMusicSource> files, SettingsStore& settings);

  void load(const std::string& videoID, const std::optional<std::string>& list, double start,
            int index) override;
  void play() override;
  void playAt(int index) override;
  void next() override;
  void reloadIfNeeded() override;
  void pause() override;
  void seek(double seconds) override;
  void setVolume(int volume) override;
  void currentPosition(std::function<void(double seconds, int index)> done) override;

  // Switches the source, pausing the one left if it plays; always true.
  bool select(MusicSourceKind kind);
  // Installs the controller's selection, source texts and title lookup; `youTubeTitle` answers
  // for anything that is not a folder track.
  void attach(const std::shared_ptr<PlaylistController>& playlist, PlaylistController::TitleFetcher youTubeTitle);

  MusicSourceKind kind() const { return kind_; }
  MusicPlayer& youtube() const { return *youtube_; }
  LocalMusicSource& files() const { return *files_; }

  // A short text shown on the capsule in place of the song title.
  std::function<void(const std::string&)> onNotice;

  // The notice for a folder error code; none for other codes.
  static std::optional<std::string> notice(int code);
  // The folder source's text for a playlist status key; `info` is the folder back end's
  // controlInfo(). None where the controller's own text serves.
  static std::optional<std::string> fileText(std::string_view status, const nlohmann::json& info);
  // The source facts for the control page, from the hub when there is one, else from the settings.
  static nlohmann::json controlState(const MusicSourceHub* hub, const SettingsStore& settings);

 private:
  MusicSourceHub(std::shared_ptr<MusicPlayer> youtube, std::shared_ptr<LocalMusicSource> files,
                 SettingsStore& settings);

  // Routes the back end's reports to `handler` while `tag` is the selected source.
  template <class... Args>
  std::function<void(Args...)> relay(MusicSourceKind tag, void (MusicSourceHub::*handler)(Args...));
  void wire(MusicPlayer& backEnd, MusicSourceKind tag);
  MusicPlayer& active() const;
  bool filesSelected() const { return kind_ == MusicSourceKind::files; }

  void stateReported(int state);
  void errorReported(int code);
  void readyReported(int count);
  void videoReported(const std::string& id);
  void listFailed();

  std::shared_ptr<MusicPlayer> youtube_;
  std::shared_ptr<LocalMusicSource> files_;
  SettingsStore& settings_;
  MusicSourceKind kind_ = MusicSourceKind::youtube;
  std::weak_ptr<PlaylistController> playlist_;
  // The next folder error after a reload request may show one notice.
  bool noticeArmed_ = false;
  // The selected back end last said it plays; only used to silence it when switching away.
  bool activePlaying_ = false;
};

}  // namespace tavi
