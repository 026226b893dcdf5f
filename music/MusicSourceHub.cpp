/*
 * Puts two music back ends behind one player interface and sends each command to the one currently
 * selected. Reports travel the other way through callbacks that `create` installs, and a report
 * from the unselected back end is dropped. The selected kind, read from the settings at
 * construction and changed by `select`, decides both directions. Loading and position queries are
 * special for the folder source, which gets no place from the controller and hands none back.
 * `attach` ties in the playlist controller through weak references, and the text helpers turn
 * status keys and error codes into what the user reads.
 */
#include "music/MusicSourceHub.h"

#include <cstdint>
#include <limits>

#include "base/DecimalText.h"
#include "base/SettingsCatalogue.h"
#include "music/FileSource.h"

namespace tavi {

namespace {

// NaN stands for "no position" because 0 would be a real place, the start of a song. It compares
// unequal even to itself, so test for it with `std::isnan`, not `==`.
constexpr double noPosition = std::numeric_limits<double>::quiet_NaN();

// The number after `prefix` in a status key such as "ready:3".
std::optional<std::int64_t> numberAfter(std::string_view status, std::string_view prefix) {
  if (!status.starts_with(prefix)) return std::nullopt;
  return strictInteger(status.substr(prefix.size()));
}

// With count 3, folder "Music" and skipped 2 this gives: Ready · 3 songs in “Music” · skipped 2
// files that can't be played. A missing entry or one of the wrong type falls back to an empty name
// or to 0, since `get` would throw on a mismatched type.
std::string readyText(std::int64_t count, const nlohmann::json& info) {
  const auto folder = info.find("folder");
  const auto skippedEntry = info.find("skipped");
  const std::string name = folder != info.end() && folder->is_string() ? folder->get<std::string>() : "";
  const std::int64_t skipped =
      skippedEntry != info.end() && skippedEntry->is_number_integer() ? skippedEntry->get<std::int64_t>() : 0;
  std::string text = "Ready · " + (count == 1 ? std::string("1 song") : std::to_string(count) + " songs") +
                     " in \u201C" + name + "\u201D";
  if (skipped == 1)
    text += " · skipped 1 file that can't be played";
  else if (skipped != 0)
    text += " · skipped " + std::to_string(skipped) + " files that can't be played";
  return text;
}

// Takes the wide integer parsed from the status key, so an unknown code appears in the default
// text as it was received.
std::string errorText(std::int64_t code) {
  switch (code) {
    case FileSource::errNoFiles:
      return "No music files in this folder. Pick a folder with MP3, M4A, WAV, AIFF, OGG or Opus files.";
    case FileSource::errFolderGone: return "Your music folder was moved or deleted. Choose it again.";
    case FileSource::errNonePlayable:
      return "None of these files can be played. They may be copy-protected. Try MP3 or M4A files you own.";
    case FileSource::errNoAccess:
      return "Can't open your music folder. Check that you may read it, or choose the folder again.";
    default: return "Can't play the music (error " + std::to_string(code) + ")";
  }
}

// The last component of a folder path, as a file manager names the folder ("/a/Music/" → "Music").
std::string lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const auto slash = path.rfind('/');
  // A bare "/" is returned whole: the loop above stops at one character, and cutting after its
  // slash would leave an empty name.
  return std::string(slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

}  // namespace

std::shared_ptr<MusicSourceHub> MusicSourceHub::create(std::shared_ptr<MusicPlayer> youtube,
                                                       std::shared_ptr<LocalMusicSource> files,
                                                       SettingsStore& settings) {
  // The constructor is private, so `make_shared` can't reach it. Wiring has to wait until a
  // `shared_ptr` owns the hub: inside the constructor `weak_from_this()` is still empty, and the
  // relays would drop all reports.
  std::shared_ptr<MusicSourceHub> hub(new MusicSourceHub(std::move(youtube), std::move(files), settings));
  hub->wire(*hub->youtube_, MusicSourceKind::youtube);
  hub->wire(*hub->files_, MusicSourceKind::files);
  return hub;
}

MusicSourceHub::MusicSourceHub(std::shared_ptr<MusicPlayer> youtube, std::shared_ptr<LocalMusicSource> files,
                               SettingsStore& settings)
    : youtube_(std::move(youtube)), files_(std::move(files)), settings_(settings) {
  // Any other stored value leaves the YouTube default from the member initialiser.
  if (SettingsCatalogue::musicSource().stored(settings_).value == rawValue(MusicSourceKind::files)) kind_ = MusicSourceKind::files;
}

template <class... Args>
std::function<void(Args...)> MusicSourceHub::relay(MusicSourceKind tag, void (MusicSourceHub::*handler)(Args...)) {
  // The hub owns the back ends and they hold these callbacks, so a strong capture would form a
  // cycle that keeps all of them alive.
  return [weak = weak_from_this(), tag, handler](Args... args) {
    const auto hub = weak.lock();
    // The selection is compared when the report arrives, not when it is wired, so switching
    // sources needs no rewiring.
    if (hub && hub->kind_ == tag) (hub.get()->*handler)(args...);
  };
}

void MusicSourceHub::wire(MusicPlayer& backEnd, MusicSourceKind tag) {
  backEnd.onState = relay(tag, &MusicSourceHub::stateReported);
  backEnd.onError = relay(tag, &MusicSourceHub::errorReported);
  backEnd.onReady = relay(tag, &MusicSourceHub::readyReported);
  backEnd.onVideo = relay(tag, &MusicSourceHub::videoReported);
  backEnd.onNoList = relay(tag, &MusicSourceHub::listFailed);
}

MusicPlayer& MusicSourceHub::active() const {
  return filesSelected() ? static_cast<MusicPlayer&>(*files_) : *youtube_;
}

void MusicSourceHub::stateReported(int state) {
  // Buffering, cued and unstarted say nothing about whether sound comes out.
  if (state >= 0 && state <= 2) activePlaying_ = state == 1;
  if (onState) onState(state);
}

void MusicSourceHub::errorReported(int code) {
  // An error counts as silence, so a later `select` sends no pause to this back end.
  activePlaying_ = false;
  if (noticeArmed_) {
    if (const auto text = notice(code)) {
      // Disarmed only by a code that has a notice. Other errors leave it armed, so a folder error
      // that follows can still be shown.
      noticeArmed_ = false;
      if (onNotice) onNotice(*text);
    }
  }
  if (onError) onError(code);
}

void MusicSourceHub::readyReported(int count) {
  // Music that became ready ends the wait, so a later folder error stays quiet until
  // `reloadIfNeeded` arms the notice again.
  noticeArmed_ = false;
  if (onReady) onReady(count);
}

void MusicSourceHub::videoReported(const std::string& id) {
  if (onVideo) onVideo(id);
}

void MusicSourceHub::listFailed() {
  if (onNoList) onNoList();
}

void MusicSourceHub::load(const std::string& videoID, const std::optional<std::string>& list, double start,
                          int index) {
  // The folder back end plays its own folder from its own saved place.
  if (filesSelected())
    files_->load("", std::nullopt, noPosition, 0);
  else
    youtube_->load(videoID, list, start, index);
}

void MusicSourceHub::play() { active().play(); }
void MusicSourceHub::playAt(int index) { active().playAt(index); }
void MusicSourceHub::next() { active().next(); }
void MusicSourceHub::pause() { active().pause(); }
void MusicSourceHub::seek(double seconds) { active().seek(seconds); }
void MusicSourceHub::setVolume(int volume) { active().setVolume(volume); }

void MusicSourceHub::reloadIfNeeded() {
  // The controller asks when music should start but is not ready: the next folder error is news.
  if (filesSelected()) noticeArmed_ = true;
  active().reloadIfNeeded();
}

void MusicSourceHub::currentPosition(std::function<void(double seconds, int index)> done) {
  // The folder back end keeps its place itself; the controller must store nothing for it.
  if (filesSelected())
    done(noPosition, 0);
  else
    youtube_->currentPosition(std::move(done));
}

bool MusicSourceHub::select(MusicSourceKind kind) {
  if (kind == kind_) return true;
  if (activePlaying_) {
    // Must come before `kind_` changes, because `active()` would otherwise pause the newly
    // selected back end.
    active().pause();
    // Cleared by hand because a pause report arriving after the switch is filtered out by the
    // relay. A stale true would make the next switch pause a player that never started.
    activePlaying_ = false;
  }
  kind_ = kind;
  settings_.set(SettingsCatalogue::musicSource().key, std::string(rawValue(kind)));
  // Comes last, so the controller already sees the new kind when it asks for the selection again.
  if (const auto playlist = playlist_.lock()) playlist->sourceChanged();
  return true;
}

void MusicSourceHub::attach(const std::shared_ptr<PlaylistController>& playlist,
                            PlaylistController::TitleFetcher youTubeTitle) {
  playlist_ = playlist;
  const std::weak_ptr<MusicSourceHub> weakHub = weak_from_this();
  const std::weak_ptr<PlaylistController> weakPlaylist = playlist;
  // The controller stores this function itself, so capturing it strongly would keep it alive
  // forever. For the folder source the fixed word "files" stands in for a video ID, and no chosen
  // folder means no selection.
  playlist->selection = [weakHub, weakPlaylist]() -> std::optional<std::string> {
    const auto hub = weakHub.lock();
    if (!hub) return std::nullopt;
    if (hub->filesSelected()) return hub->files_->hasFolder() ? std::optional<std::string>("files") : std::nullopt;
    const auto controller = weakPlaylist.lock();
    return controller ? controller->videoID() : std::nullopt;
  };
  playlist->sourceText = [weakHub](const std::string& key) -> std::optional<std::string> {
    const auto hub = weakHub.lock();
    if (!hub || !hub->filesSelected()) return std::nullopt;
    return fileText(key, hub->files_->controlInfo());
  };
  playlist->titleFetcher = [weakHub, youTubeTitle = std::move(youTubeTitle)](const std::string& key,
                                                                              PlaylistController::TitleDone done) {
    // The key decides, not the selected source, so a folder track's title can still be looked up
    // after switching to YouTube.
    if (!key.starts_with(LocalMusicSource::trackPrefix)) {
      youTubeTitle(key, std::move(done));
      return;
    }
    const auto hub = weakHub.lock();
    // `done` is called even when the hub is gone, so the caller isn't left waiting for a title.
    done(hub ? hub->files_->title(key) : std::nullopt);
  };
  // A folder choice restored from the settings never went through `select`, so the controller
  // hears of it here.
  if (filesSelected()) playlist->sourceChanged();
}

std::optional<std::string> MusicSourceHub::notice(int code) {
  switch (code) {
    case FileSource::errNoFiles: return "No music files in your folder";
    case FileSource::errFolderGone: return "Music folder not found";
    case FileSource::errNonePlayable: return "Can't play these music files";
    case FileSource::errNoAccess: return "Allow folder access in Settings";
    default: return std::nullopt;
  }
}

std::optional<std::string> MusicSourceHub::fileText(std::string_view status, const nlohmann::json& info) {
  if (status == "none") return "No music folder yet";
  if (status == "noSource")
    return "Started without music because there's no music folder. Choose one under Settings → Music";
  if (status == "loadTimeout")
    return "Couldn't open your music folder yet. Trying again… The timer and end sound still work";
  if (status == "buffering") return "The music stopped. The timer and end sound still work";
  if (status == "autoplay") return "The music couldn't start. Choose the folder again under Settings → Music";
  // Keys with a number come after the fixed words: "ready:3" yields 3 for `readyText`, and
  // "error:" works the same way for `errorText`. A key that matches nothing falls through to none.
  if (const auto count = numberAfter(status, "ready:")) return readyText(*count, info);
  if (const auto code = numberAfter(status, "error:")) return errorText(*code);
  return std::nullopt;
}

nlohmann::json MusicSourceHub::controlState(const MusicSourceHub* hub, const SettingsStore& settings) {
  nlohmann::json state = nlohmann::json::object();
  if (hub) {
    state["source"] = rawValue(hub->kind_);
    const nlohmann::json info = hub->files_->controlInfo();
    // `update` throws on anything but an object. It also overwrites equal keys, so a "source"
    // entry in `info` would replace the one set above.
    if (info.is_object()) state.update(info);
    return state;
  }
  // The stored choice is passed on as it stands.
  const Setting& source = SettingsCatalogue::musicSource();
  state["source"] = settings.string(source.key).value_or(source.defaultChoice().value.get<std::string>());
  // An empty stored path counts as no folder. Only the last component is passed on, and without a
  // hub there are no "count" or "skipped" entries.
  if (const auto folder = settings.string(FileSource::folderKey); folder && !folder->empty())
    state["folder"] = lastPathComponent(*folder);
  return state;
}

}  // namespace tavi
