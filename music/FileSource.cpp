/*
 * Turns a folder into a looping playlist: load lists and sorts the candidates, the probe answers
 * later, and loaded builds the tracks, restores the saved place and announces them. From then on
 * the current index, the opened track and the paused second say where playback stands. Each
 * stretch of playing is one segment handed to the player, whose end comes back through the
 * scheduler and moves on to the next track. Seeking, skipping and stopping raise the generation
 * number, so the end of an abandoned segment is ignored.
 */
#include "music/FileSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "base/UnicodeTrim.h"
#include "music/FileNameOrder.h"

namespace tavi {

namespace fs = std::filesystem;

namespace {

std::string nameOf(const fs::path& file) { return file.filename().string(); }

// Compares without the dot and in lower case: "Song.MP3" gives ".MP3", then "mp3", which is in the
// list.
bool hasAudioExtension(const fs::path& file) {
  std::string extension = file.extension().string();
  if (extension.empty()) return false;
  extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(FileSource::audioExtensions.begin(), FileSource::audioExtensions.end(), extension) !=
         FileSource::audioExtensions.end();
}

// Non-blocking, so that a named pipe posing as a song cannot hold the main thread.
bool stillReadable(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// "/music/Practice/" names the folder Practice.
std::string lastComponent(const std::string& folder) {
  fs::path path(folder);
  // A trailing slash leaves the file name empty, so the parent is taken. The root is its own
  // parent and is returned as it stands.
  if (!path.has_filename() && path.has_parent_path() && path.parent_path() != path) path = path.parent_path();
  return path.filename().empty() ? folder : nameOf(path);
}
}  // namespace

std::shared_ptr<FileSource> FileSource::create(SettingsStore& settings, std::shared_ptr<Scheduler> scheduler,
                                               std::shared_ptr<AudioFileProbe> probe,
                                               std::shared_ptr<TrackPlayer> player) {
  // The constructor is private, which rules out make_shared. The callback is set here and not in
  // the constructor because weak_from_this is empty until a shared_ptr owns the object.
  std::shared_ptr<FileSource> source(
      new FileSource(settings, std::move(scheduler), std::move(probe), std::move(player)));
  // A new output takes the music from where it is, as a seek to the current place would.
  source->player_->onOutputChanged = [weak = source->weak_from_this()] {
    if (auto self = weak.lock()) self->seek(self->currentSeconds());
  };
  return source;
}

FileSource::FileSource(SettingsStore& settings, std::shared_ptr<Scheduler> scheduler,
                       std::shared_ptr<AudioFileProbe> probe, std::shared_ptr<TrackPlayer> player)
    : settings_(settings),
      scheduler_(std::move(scheduler)),
      probe_(std::move(probe)),
      player_(std::move(player)),
      folder_(settings.string(folderKey)) {}

// The player is shared and may outlive the source, so the callback is taken back.
FileSource::~FileSource() { player_->onOutputChanged = nullptr; }

void FileSource::load(const std::string&, const std::optional<std::string>&, double, int) {
  // Has to come before the list is cleared: it saves the place, which needs the current track's
  // name.
  stopPlayback();
  loading_.reset();
  if (!folder_) {
    report(errFolderGone);
    return;
  }
  Listing listing = listCandidates();
  // Nothing plays from the old list while the folder is read.
  tracks_.clear();
  skippedNames_.clear();
  if (listing.error || listing.candidates.empty()) {
    report(listing.error.value_or(errNoFiles));
    return;
  }
  FileNameOrder order;
  // Stable, so names the order holds equal keep the sequence in which they were listed.
  std::stable_sort(listing.candidates.begin(), listing.candidates.end(),
                   [&order](const fs::path& a, const fs::path& b) { return order(nameOf(a), nameOf(b)); });
  loading_ = probe_->probe(listing.candidates,
                           [weak = weak_from_this(), candidates = listing.candidates](AudioFileProbe::Results results) {
                             if (auto self = weak.lock()) self->loaded(candidates, results);
                           });
}

FileSource::Listing FileSource::listCandidates() const {
  Listing listing;
  std::error_code error;
  // Direct entries only; a subfolder named like a song is a candidate like a file.
  for (fs::directory_iterator entry(*folder_, error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    const fs::path& file = entry->path();
    if (!nameOf(file).starts_with('.') && hasAudioExtension(file)) listing.candidates.push_back(file);
  }
  if (error) {
    // A refusal by the system gets its own code; other errors count as the folder being gone.
    // Candidates found before the error go unused, as load checks the error first.
    const bool refused = error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
    listing.error = refused ? errNoAccess : errFolderGone;
  }
  return listing;
}

// Results match candidates by position. A candidate without a result, or beyond the end of a
// shorter answer, counts as skipped.
void FileSource::loaded(const std::vector<fs::path>& candidates, const AudioFileProbe::Results& results) {
  loading_.reset();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i < results.size() && results[i])
      tracks_.push_back({candidates[i], *results[i]});
    else
      skippedNames_.push_back(nameOf(candidates[i]));
  }
  if (tracks_.empty()) {
    report(errNonePlayable);
    return;
  }
  index_ = 0;
  pausedAt_ = 0;
  file_.reset();
  // Sets the index and second that openCurrent then checks against the track's length, so the two
  // cannot change places.
  restorePlace();
  openCurrent();
  if (onVideo) onVideo(token());
  if (onReady) onReady(static_cast<int>(tracks_.size()));
}

// The saved place counts only if its folder equals the current one exactly and its file is among
// the playable tracks. Otherwise the first track from its beginning, set by the caller, stands.
void FileSource::restorePlace() {
  const std::optional<nlohmann::json> saved = settings_.value(posKey);
  if (!saved || !saved->is_object()) return;
  const auto folder = saved->find("folder");
  const auto file = saved->find("file");
  if (folder == saved->end() || !folder->is_string() || folder->get<std::string>() != *folder_) return;
  if (file == saved->end() || !file->is_string()) return;
  const auto track = std::find_if(tracks_.begin(), tracks_.end(),
                                  [name = file->get<std::string>()](const Track& t) { return nameOf(t.file) == name; });
  if (track == tracks_.end()) return;
  index_ = static_cast<int>(track - tracks_.begin());
  const auto seconds = saved->find("seconds");
  const double at = seconds != saved->end() && seconds->is_number() ? seconds->get<double>() : 0;
  // A negative or non-finite second falls back to the start, while the restored track is kept.
  pausedAt_ = std::isfinite(at) && at > 0 ? at : 0;
}

// The folder was probed when it was read; what may have happened since is that the file went away.
// A file whose contents went bad is found out by the player (SegmentEnd::fileFailed).
bool FileSource::openCurrent() {
  if (!indexInTracks() || !stillReadable(tracks_[index_].file)) return false;
  file_ = tracks_[index_];
  // For a track of 180 seconds the limit is 179.95: a place at 179.9 is kept, one at 179.97
  // becomes 0. Being negated, the test also resets NaN.
  if (!(pausedAt_ < file_->info.seconds() - endMargin)) pausedAt_ = 0;
  return true;
}

void FileSource::play() {
  if (playing_ || tracks_.empty()) return;
  // A track opened by load or kept through a pause is used as it is; opening is tried again only
  // when none is held.
  if (!file_ && !openCurrent()) {
    report(errFolderGone);
    return;
  }
  player_->setVolume(static_cast<float>(volumeLevel_) / 100);
  // May come before the playing flag is set, because even an immediate end is handled later from
  // the queue, when the flag is already true.
  schedule();
  playing_ = true;
  startClock(pausedAt_);
  if (onState) onState(1);
}

// `failuresBefore`: tracks found unplayable on the way to this one, so that a folder whose files
// all went bad stops after one round instead of cycling through them for ever.
void FileSource::schedule(std::size_t failuresBefore) {
  if (!file_) return;
  const AudioFileInfo& info = file_->info;
  const double wanted = std::trunc(pausedAt_ * info.sampleRate);
  const double frames = static_cast<double>(info.frames);
  // Keeps the start between 0 and the track's length: 2.5 seconds at 44100 frames per second is
  // frame 110250, and a place past the end becomes the end itself. NaN fails the comparison and
  // gives 0.
  segmentStart_ = static_cast<std::int64_t>(wanted > 0 ? std::min(wanted, frames) : 0.0);
  const std::uint64_t generation = ++generation_;
  // Players may report from within their own calls: the step always runs afresh from the main queue.
  auto done = [weak = weak_from_this(), generation, failuresBefore](SegmentEnd end) {
    // Locked here to reach the scheduler and again in the queued step, since the source may go
    // away in between.
    if (auto self = weak.lock())
      self->scheduler_->after(0, [weak, generation, end, failuresBefore] {
        if (auto self = weak.lock()) self->segmentEnded(generation, end, failuresBefore);
      });
  };
  // With no frame left the player is not asked; the segment counts as played, so a seek past the
  // end leads to the next track.
  if (info.frames - segmentStart_ < 1) {
    done(SegmentEnd::played);
    return;
  }
  player_->play(file_->file, segmentStart_, info.sampleRate, std::move(done));
}

void FileSource::segmentEnded(std::uint64_t generation, SegmentEnd end, std::size_t failuresBefore) {
  // Drops ends that a seek, skip or pause has overtaken.
  if (generation != generation_ || !playing_ || tracks_.empty()) return;
  // Wraps after the last track; a folder with one track repeats it.
  const int following = (index_ + 1) % static_cast<int>(tracks_.size());
  switch (end) {
    case SegmentEnd::played:
      advance(following);
      break;
    case SegmentEnd::fileFailed:
      // Carries the count of failures on, whereas a track that played through starts it again from
      // 0.
      advance(following, failuresBefore + 1);
      break;
    case SegmentEnd::outputFailed:
      halt();
      report(errNonePlayable);
      break;
  }
}

// Also works while paused: the place moves to the start of the new track and is announced, but
// nothing is scheduled.
void FileSource::advance(int to, std::size_t failures) {
  if (playing_) {
    ++generation_;
    player_->stop();
  }
  index_ = to;
  pausedAt_ = 0;
  const int count = static_cast<int>(tracks_.size());
  // The count covers files that cannot be opened here and those the player gave up on. With three
  // tracks that open but fail in the player, starting at index 0, the calls are (1, 1), (2, 2) and
  // (0, 3); the last skips the loop and stops.
  for (; failures < tracks_.size(); ++failures) {
    if (openCurrent()) {
      if (onVideo) onVideo(token());
      // Checked after onVideo, which may have paused.
      if (playing_) {
        schedule(failures);
        startClock(0);
      }
      return;
    }
    index_ = (index_ + 1) % count;
  }
  halt();
  // Makes a later play try to open the current track again.
  file_.reset();
  report(errFolderGone);
}

void FileSource::next() {
  if (!tracks_.empty()) advance((index_ + 1) % static_cast<int>(tracks_.size()));
}

void FileSource::playAt(int index) {
  if (index >= 0 && index < static_cast<int>(tracks_.size())) advance(index);
}

void FileSource::seek(double seconds) {
  // Written so that NaN, like a negative value, becomes 0. While paused this is the whole seek;
  // the next play starts from here.
  pausedAt_ = seconds >= 0 ? seconds : 0;
  if (!playing_) return;
  ++generation_;
  player_->stop();
  schedule();
  startClock(pausedAt_);
}

void FileSource::pause() {
  if (!playing_) return;
  stopPlayback();
  if (onState) onState(2);
}

void FileSource::stopPlayback() {
  if (!playing_) return;
  // Read before halt, which stops the player and clears the clock that the answer depends on.
  pausedAt_ = currentSeconds();
  halt();
  savePosition();
}

void FileSource::halt() {
  ++generation_;
  player_->stop();
  playing_ = false;
  wallStart_.reset();
}

void FileSource::startClock(double seconds) { wallStart_ = WallStart{std::chrono::steady_clock::now(), seconds}; }

double FileSource::currentSeconds() const {
  if (!playing_ || !file_) return pausedAt_;
  // The player's own count is preferred, taken from the segment's start: start frame 441000 plus
  // 22050 played at 44100 gives 10.5 seconds. Without a count, the time passed since the clock was
  // started stands in.
  if (auto played = player_->playedFrames())
    return std::max(0.0, static_cast<double>(segmentStart_ + *played) / file_->info.sampleRate);
  if (wallStart_)
    return wallStart_->sec + std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_->at).count();
  return pausedAt_;
}

void FileSource::setVolume(int volume) {
  volumeLevel_ = std::clamp(volume, 0, 100);
  player_->setVolume(static_cast<float>(volumeLevel_) / 100);
}

void FileSource::currentPosition(std::function<void(double, int)> done) {
  done(std::numeric_limits<double>::quiet_NaN(), index_);
}

void FileSource::setFolder(const std::string& path) {
  // Saves the old folder's place while its path and tracks are still there. The new folder is only
  // remembered here; play does nothing until a load has filled the list.
  stopPlayback();
  loading_.reset();
  folder_ = path;
  settings_.set(folderKey, path);
  tracks_.clear();
  file_.reset();
}

void FileSource::savePosition() {
  if (!folder_ || !indexInTracks()) return;
  settings_.set(posKey, {{"folder", *folder_}, {"file", nameOf(tracks_[index_].file)}, {"seconds", currentSeconds()}});
}

std::optional<std::string> FileSource::title(const std::string& key) {
  if (!key.starts_with(trackPrefix)) return std::nullopt;
  const std::string name = key.substr(trackPrefix.size());
  if (auto cached = titles_.find(name); cached != titles_.end()) return cached->second;
  const auto track =
      std::find_if(tracks_.begin(), tracks_.end(), [&name](const Track& t) { return nameOf(t.file) == name; });
  // An unknown name is not cached, so a later load can still supply its title.
  if (track == tracks_.end()) return std::nullopt;
  std::string title = trimmedWhiteSpace(track->info.title.value_or(""));
  // A missing or blank tag gives way to the file name without its extension: "01 Waltz.mp3"
  // becomes "01 Waltz".
  if (title.empty()) title = fs::path(name).stem().string();
  titles_.emplace(name, title);
  return title;
}

nlohmann::json FileSource::controlInfo() const {
  nlohmann::json info = {{"count", tracks_.size()}, {"skipped", skippedNames_.size()}};
  if (folder_) info["folder"] = lastComponent(*folder_);
  return info;
}

std::optional<std::vector<float>> FileSource::renderOffline(std::uint32_t frames) {
  return player_->renderOffline(frames);
}

std::vector<std::string> FileSource::trackNames() const {
  std::vector<std::string> names;
  for (const Track& track : tracks_) names.push_back(nameOf(track.file));
  return names;
}

// Builds the key that title takes apart again: the prefix, then the file name, or the prefix alone
// when no track is current.
std::string FileSource::token() const {
  return std::string(trackPrefix) + (indexInTracks() ? nameOf(tracks_[index_].file) : "");
}

bool FileSource::indexInTracks() const { return index_ >= 0 && index_ < static_cast<int>(tracks_.size()); }

void FileSource::report(int code) {
  if (onError) onError(code);
}

}  // namespace tavi
