/*
 * Checks the folder player's decisions without sound or threads: which files it lists, where it
 * starts, when it moves on and what it saves. A fake probe answers when a test tells it to, a fake
 * player writes down the segments it is asked for, and work that the source posts waits in a fake
 * scheduler until runPending(). A typical test puts files in a temporary folder, calls
 * loadFolder(), drives the source, then reports an end with player->end() and lets runPending()
 * carry out the step that follows. The source's callbacks write into one list of events, so the
 * order between different kinds is checked as well.
 */
#include "music/FileSource.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/JsonSettingsStore.h"
#include "tests/support/FakeScheduler.h"
#include "tests/support/TempDir.h"

using namespace tavi;
namespace fs = std::filesystem;

namespace {

constexpr double rate = 44100;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Answers only when the test says so, as a worker thread would finish some time later.
class FakeProbe final : public AudioFileProbe {
 public:
  // Holds the ticket weakly: a strong pointer here would keep it alive, and a source that drops
  // its request would go unnoticed.
  struct Request {
    std::vector<std::string> names;
    Done done;
    std::weak_ptr<void> ticket;
  };

  Ticket probe(std::vector<fs::path> files, Done done) override {
    // The number means nothing. The pointer exists so that its lifetime can be watched, and the
    // caller gets the sole owner.
    auto ticket = std::make_shared<int>(0);
    Request request{{}, std::move(done), ticket};
    for (const auto& file : files) request.names.push_back(file.filename().string());
    requests.push_back(std::move(request));
    return ticket;
  }

  // Answers request `i` from `playable`, unless its ticket was dropped; true when it was answered.
  bool answer(std::size_t i) {
    const Request& request = requests.at(i);
    // The local pointer keeps the ticket alive during the callback, even if the source lets go of
    // its own meanwhile.
    auto alive = request.ticket.lock();
    if (!alive) return false;
    Results results;
    // Results follow the order of the names. A name that is missing from `playable` gets an empty
    // one, as a file that does not open would.
    for (const auto& name : request.names) {
      auto found = playable.find(name);
      results.push_back(found == playable.end() ? std::nullopt : std::optional(found->second));
    }
    // A new probe adds to `requests`, which may move its elements and leave `request` dangling, so
    // the call is made through a copy.
    Done done = request.done;  // the answer may start another probe
    done(results);
    return true;
  }
  // Needs at least one request: with none the index wraps around to a huge number and at() throws.
  bool answerLatest() { return answer(requests.size() - 1); }

  std::map<std::string, AudioFileInfo> playable;
  std::vector<Request> requests;
};

// Notes down the segments it is asked for and plays nothing. A test sets `played` to say how far
// the segment has come, and calls end() to finish it.
class FakePlayer final : public TrackPlayer {
 public:
  struct Segment {
    std::string name;
    std::int64_t startFrame;
    bool operator==(const Segment&) const = default;
    // GoogleTest uses this to show a segment in a failure message, such as "a.mp3@441000" for one
    // that starts at ten seconds.
    friend void PrintTo(const Segment& s, std::ostream* out) { *out << s.name << "@" << s.startFrame; }
  };

  // Replaces the callback it holds without calling it, so a segment that was not stopped first
  // reports no end.
  void play(const fs::path& file, std::int64_t startFrame, double, Done done) override {
    segments.push_back({file.filename().string(), startFrame});
    done_ = std::move(done);
  }
  // Like an audio player node, a stopped segment still reports its end.
  void stop() override {
    ++stops;
    // `done_` is emptied before the call, so a second stop() reports nothing, and a callback that
    // starts a segment can store its own.
    if (auto done = std::exchange(done_, nullptr)) done(SegmentEnd::played);
  }
  void setVolume(float level) override { volume = level; }
  std::optional<std::int64_t> playedFrames() const override { return played; }
  std::optional<std::vector<float>> renderOffline(std::uint32_t) override { return std::nullopt; }

  // The current segment ends.
  void end(SegmentEnd how = SegmentEnd::played) {
    // Taken out first for the same reason as in stop(): the callback may lead to another play().
    auto done = std::exchange(done_, nullptr);
    ASSERT_TRUE(done) << "no segment plays";
    done(how);
  }

  std::vector<Segment> segments;
  int stops = 0;
  // Lies outside the range of gains from 0 to 1, so a volume that was not passed on cannot look
  // like a real one.
  float volume = -1;
  // Frames since the start of the segment, not of the file. Empty stands for an output that cannot
  // tell.
  std::optional<std::int64_t> played = 0;

 private:
  Done done_;
};

// Takes the length in seconds and stores it in frames: 180 s becomes 7938000.
AudioFileInfo song(double seconds, std::optional<std::string> title = std::nullopt) {
  return {static_cast<std::int64_t>(seconds * rate), rate, std::move(title)};
}

// Drops any part of a frame, as song() does: 42.5 s is frame 1874250.
std::int64_t frameAt(double seconds) { return static_cast<std::int64_t>(seconds * rate); }

class FileSourceTest : public testing::Test {
 protected:
  void SetUp() override {
    settings.set(FileSource::folderKey, folder.path().string());
    source = make();
  }

  // A second call gives a new source on the same settings, probe and player, much like a restart
  // of the program: the saved place stays, what the old source held in memory does not.
  std::shared_ptr<FileSource> make() {
    auto made = FileSource::create(settings, scheduler, probe, player);
    made->onState = [this](int state) { events.push_back("state " + std::to_string(state)); };
    made->onError = [this](int code) { events.push_back("error " + std::to_string(code)); };
    made->onVideo = [this](const std::string& id) { events.push_back("video " + id); };
    made->onReady = [this](int count) { events.push_back("ready " + std::to_string(count)); };
    made->onNoList = [this] { events.push_back("nolist"); };
    return made;
  }

  // Files in the folder, each playable for three minutes.
  void songs(const std::vector<std::string>& names) {
    // `playable` goes by the bare name, so files of the same name in different folders share an
    // entry.
    for (const auto& name : names) {
      std::ofstream(folder / name) << "audio";
      probe->playable[name] = song(180);
    }
  }

  // Reads the folder and lets the probe answer.
  void loadFolder() {
    // Where playing starts comes from the saved place, not from these arguments.
    source->load("ignored", std::nullopt, 12, 3);
    // A folder that cannot be read asks for no probe, and answerLatest() must not run on an empty
    // list.
    if (!probe->requests.empty()) probe->answerLatest();
    scheduler->runPending();
  }

  // Empties the list as well, so the next check sees only what has happened since.
  std::vector<std::string> takeEvents() { return std::exchange(events, {}); }

  void savePlace(const std::string& folderPath, const std::string& file, nlohmann::json seconds) {
    settings.set(FileSource::posKey, {{"folder", folderPath}, {"file", file}, {"seconds", seconds}});
  }

  test::TempDir folder;
  JsonSettingsStore settings;
  std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
  std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
  // Shared with the source and kept by the fixture, so a test can still look at it once the source
  // is gone.
  std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();
  std::vector<std::string> events;
  std::shared_ptr<FileSource> source;
};

using Events = std::vector<std::string>;
using Segments = std::vector<FakePlayer::Segment>;

TEST_F(FileSourceTest, ListsAudioFilesInNameOrderSkippingHiddenOthersAndSubfolderContents) {
  songs({"b.mp3", "A.MP3", "track10.m4a", "track2.m4a", ".hidden.mp3", "notes.txt"});
  fs::create_directory(folder / "sub");
  std::ofstream(folder / "sub" / "inner.mp3") << "audio";
  fs::create_directory(folder / "album.flac");  // a candidate like a file, which fails to open

  loadFolder();

  ASSERT_EQ(probe->requests.size(), 1u);
  // Capitals make no difference, and digits are compared as numbers: A.MP3 comes before
  // album.flac, and track2 before track10.
  EXPECT_EQ(probe->requests[0].names,
            (std::vector<std::string>{"A.MP3", "album.flac", "b.mp3", "track2.m4a", "track10.m4a"}));
  EXPECT_EQ(source->trackNames(), (std::vector<std::string>{"A.MP3", "b.mp3", "track2.m4a", "track10.m4a"}));
  EXPECT_EQ(source->skippedNames(), (std::vector<std::string>{"album.flac"}));
  // The first track is announced before the count, and the skipped folder is not part of that
  // count.
  EXPECT_EQ(takeEvents(), (Events{"video file:A.MP3", "ready 4"}));
  EXPECT_EQ(source->controlInfo(),
            (nlohmann::json{{"count", 4}, {"skipped", 1}, {"folder", folder.path().filename().string()}}));
}

TEST_F(FileSourceTest, AcceptsTheThirteenExtensionsInAnyCase) {
  // What follows the last dot decides: n.txt.mp3 is taken and m.mp3.txt is not. A bare "mp3" has
  // no extension, and "l." has an empty one.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a.mp3", true},  {"b.M4A", true},  {"c.aac", true},  {"d.Wav", true},  {"e.aif", true},
      {"f.AIFF", true}, {"g.aifc", true}, {"h.caf", true},  {"i.flac", true}, {"j.m4p", true},
      {"k.ogg", true},  {"o.OGA", true},  {"p.opus", true}, {"q.ogv", false}, {"r.webm", false},
      {"mp3", false},   {"l.", false},    {"m.mp3.txt", false}, {"n.txt.mp3", true}};
  for (const auto& [name, accepted] : cases) std::ofstream(folder / name) << "audio";

  loadFolder();

  ASSERT_EQ(probe->requests.size(), 1u);
  const auto& asked = probe->requests[0].names;
  for (const auto& [name, accepted] : cases)
    EXPECT_EQ(std::find(asked.begin(), asked.end(), name) != asked.end(), accepted) << name;
}

TEST_F(FileSourceTest, FolderFailuresReportTheirCodesAndEmptyTheLists) {
  songs({"good.mp3"});
  std::ofstream(folder / "bad.mp3") << "junk";
  std::ofstream(folder / "notes.txt") << "text";
  fs::create_directory(folder / "empty");
  fs::create_directory(folder / "junk");
  std::ofstream(folder / "junk" / "b.wav") << "junk";
  std::ofstream(folder / "junk" / "a.mp3") << "junk";
  // No folder, a missing one and a plain file share code 9011. A folder without any audio file
  // gives 9010. One whose candidates all fail to open gives 9013, and it alone still lists the
  // skipped names.
  const struct {
    std::optional<fs::path> path;
    std::string error;
    std::vector<std::string> skipped;
  } cases[] = {
      {std::nullopt, "error 9011", {}},
      {folder / "missing", "error 9011", {}},
      {folder / "notes.txt", "error 9011", {}},
      {folder / "empty", "error 9010", {}},
      {folder / "junk", "error 9013", {"a.mp3", "b.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path ? c.path->string() : "no folder");
    // Goes back to the good folder, since the case before may have changed or removed the setting.
    // Loading it first fills both lists, so finding them empty later shows that they were cleared.
    settings.set(FileSource::folderKey, folder.path().string());
    source = make();
    loadFolder();
    ASSERT_EQ(source->skippedNames(), std::vector<std::string>{"bad.mp3"});
    takeEvents();

    if (c.path) {
      source->setFolder(c.path->string());
    } else {
      // This case needs a source that was made without the setting, because setFolder() always
      // gives it a path.
      settings.remove(FileSource::folderKey);
      source = make();
    }
    loadFolder();
    EXPECT_EQ(takeEvents(), Events{c.error});
    EXPECT_TRUE(source->trackNames().empty());
    EXPECT_EQ(source->skippedNames(), c.skipped);

    // Nothing to play: play() stays silent.
    source->play();
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_FALSE(source->isPlaying());
  }
  // Covers the whole loop: neither the good loads nor the failed ones start playing on their own.
  EXPECT_TRUE(player->segments.empty());
}

TEST_F(FileSourceTest, UnreadableFolderReportsNoAccess) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  songs({"a.mp3"});
  ::chmod(folder.path().c_str(), 0);
  // Access is given back right after the load and before the checks, so the temporary folder can
  // be removed even if they fail.
  loadFolder();
  ::chmod(folder.path().c_str(), 0700);
  EXPECT_EQ(takeEvents(), Events{"error 9014"});
  // The failure is found while listing the folder, before there is anything to probe.
  EXPECT_TRUE(probe->requests.empty());
}

TEST_F(FileSourceTest, LoadStartsAtTheSavedPlaceOfThisFolderOnly) {
  songs({"a.mp3", "b.mp3", "track2.m4a"});
  // A track of 60 s, against the 180 s of the others, so the places below can be put close to its
  // end and past it.
  probe->playable["track2.m4a"] = song(60);
  const std::string here = folder.path().string();
  // A wrong folder, an unknown file or a place that is not an object falls back to the first
  // track. With the right file but unusable seconds, the track is kept and starts at zero. Near
  // the end of the 60 s, 59.94 is still resumed and 59.96 is not, so the limit lies between 0.06
  // and 0.04 s before the end.
  const struct {
    nlohmann::json place;
    std::string video;
    std::int64_t startFrame;
  } cases[] = {
      {{{"folder", here}, {"file", "track2.m4a"}, {"seconds", 42.5}}, "file:track2.m4a", frameAt(42.5)},
      {{{"folder", here + "/other"}, {"file", "track2.m4a"}, {"seconds", 42.5}}, "file:a.mp3", 0},
      {{{"folder", here}, {"file", "gone.mp3"}, {"seconds", 42.5}}, "file:a.mp3", 0},
      {{{"folder", here}, {"file", "track2.m4a"}, {"seconds", 59.96}}, "file:track2.m4a", 0},
      {{{"folder", here}, {"file", "track2.m4a"}, {"seconds", 59.94}}, "file:track2.m4a", frameAt(59.94)},
      {{{"folder", here}, {"file", "track2.m4a"}, {"seconds", 75}}, "file:track2.m4a", 0},
      {{{"folder", here}, {"file", "track2.m4a"}, {"seconds", -3}}, "file:track2.m4a", 0},
      {{{"folder", here}, {"file", "track2.m4a"}, {"seconds", "12"}}, "file:track2.m4a", 0},
      {{{"folder", here}, {"file", "track2.m4a"}}, "file:track2.m4a", 0},
      {{{"folder", here}, {"file", 2}, {"seconds", 12}}, "file:a.mp3", 0},
      {"track2.m4a", "file:a.mp3", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place.dump());
    settings.set(FileSource::posKey, c.place);
    source = make();
    // The player is shared by the sources of all cases, so its list is emptied to find this case's
    // segment at index 0.
    player->segments.clear();
    loadFolder();
    EXPECT_EQ(takeEvents(), (Events{"video " + c.video, "ready 3"}));
    source->play();
    ASSERT_EQ(player->segments.size(), 1u);
    // Cuts off the five characters of "file:".
    EXPECT_EQ(player->segments[0].name, c.video.substr(5));
    EXPECT_EQ(player->segments[0].startFrame, c.startFrame);
    // Pausing also saves a place, which the next case overwrites before it makes its source.
    source->pause();
    takeEvents();
  }
}

TEST_F(FileSourceTest, PauseSavesThePlaceAndTheNextLoadResumesThere) {
  songs({"a.mp3", "b.mp3"});
  loadFolder();
  takeEvents();
  source->playAt(1);
  source->play();
  player->played = frameAt(20);
  source->pause();

  EXPECT_EQ(settings.value(FileSource::posKey),
            (nlohmann::json{{"folder", folder.path().string()}, {"file", "b.mp3"}, {"seconds", 20.0}}));
  // Choosing a track while paused announces it without a state, and the states come from play()
  // and pause().
  EXPECT_EQ(takeEvents(), (Events{"video file:b.mp3", "state 1", "state 2"}));

  // The new source knows the place from the settings alone.
  source = make();
  loadFolder();
  source->play();
  EXPECT_EQ(player->segments.back(), (FakePlayer::Segment{"b.mp3", frameAt(20)}));
}

TEST_F(FileSourceTest, SavePositionNeedsAFolderAndATrack) {
  // Nothing has been loaded, so there is no track to name and the setting stays unset.
  source->savePosition();
  EXPECT_FALSE(settings.value(FileSource::posKey));
  songs({"a.mp3"});
  loadFolder();
  // No segment is playing, so the seek just moves the place, which is then saved as it is.
  source->seek(7);
  source->savePosition();
  EXPECT_EQ(settings.value(FileSource::posKey),
            (nlohmann::json{{"folder", folder.path().string()}, {"file", "a.mp3"}, {"seconds", 7.0}}));
}

TEST_F(FileSourceTest, PositionCountsFromTheSegmentStartOrTheWallClock) {
  songs({"a.mp3"});
  savePlace(folder.path().string(), "a.mp3", 30);
  source = make();
  loadFolder();
  source->play();
  player->played = frameAt(2.5);
  source->savePosition();
  // The segment began at the saved 30 s and has played 2.5 s of its own, which makes 32.5.
  EXPECT_DOUBLE_EQ((*settings.value(FileSource::posKey))["seconds"].get<double>(), 32.5);

  // An output that cannot tell yet: the wall clock since the segment began.
  player->played.reset();
  source->savePosition();
  const double seconds = (*settings.value(FileSource::posKey))["seconds"];
  // The count still starts from 30 s. The upper limit holds as long as the test takes less than a
  // second to get here.
  EXPECT_GE(seconds, 30);
  EXPECT_LT(seconds, 31);
}

TEST_F(FileSourceTest, PlaysTheFolderRoundAndRound) {
  songs({"1.mp3", "2.mp3", "3.mp3"});
  loadFolder();
  source->play();
  for (int i = 0; i < 4; ++i) {
    // Reporting the end does not start the next track yet; the source does that in runPending().
    player->end();
    scheduler->runPending();
  }
  EXPECT_EQ(player->segments,
            (Segments{{"1.mp3", 0}, {"2.mp3", 0}, {"3.mp3", 0}, {"1.mp3", 0}, {"2.mp3", 0}}));
  // "state 1" appears once: moving on to another track is not reported as starting to play again.
  EXPECT_EQ(takeEvents(), (Events{"video file:1.mp3", "ready 3", "state 1", "video file:2.mp3", "video file:3.mp3",
                                  "video file:1.mp3", "video file:2.mp3"}));
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(FileSourceTest, NextAndPlayAtMoveWithinTheList) {
  songs({"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"});
  loadFolder();
  takeEvents();

  // Paused: the new track is only prepared.
  source->playAt(4);
  // The fifth track is the last, so next() goes round to the first. The indexes 7 and -1 lie
  // outside the list and change nothing, not even by an event.
  source->next();
  source->playAt(7);
  source->playAt(-1);
  EXPECT_EQ(takeEvents(), (Events{"video file:5.mp3", "video file:1.mp3"}));
  EXPECT_TRUE(player->segments.empty());
  // Both start values differ from the expected answers, so a callback that does not come at all
  // fails the checks too.
  int index = -1;
  double time = 0;
  source->currentPosition([&](double seconds, int i) {
    time = seconds;
    index = i;
  });
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(std::isnan(time));

  source->play();
  source->next();
  source->playAt(3);
  // While playing, a move by the user starts its segment at once, without waiting for the
  // scheduler.
  EXPECT_EQ(player->segments, (Segments{{"1.mp3", 0}, {"2.mp3", 0}, {"4.mp3", 0}}));
  EXPECT_EQ(takeEvents(), (Events{"state 1", "video file:2.mp3", "video file:4.mp3"}));
}

TEST_F(FileSourceTest, SeekStartsANewSegmentAndNegativeOrNaNMeansTheStart) {
  songs({"a.mp3", "b.mp3"});
  loadFolder();
  source->seek(nan);
  source->play();
  source->seek(50);
  source->seek(-1);
  // The first seek came before play() and started nothing by itself; the other two each replaced
  // the running segment.
  EXPECT_EQ(player->segments, (Segments{{"a.mp3", 0}, {"a.mp3", frameAt(50)}, {"a.mp3", 0}}));

  // Past the end: straight on to the next track.
  source->seek(500);
  // 500 s is more than the 180 s of a.mp3. The move to b.mp3 goes through the scheduler, like the
  // one after an ordinary end.
  scheduler->runPending();
  EXPECT_EQ(player->segments.back(), (FakePlayer::Segment{"b.mp3", 0}));
  EXPECT_EQ(events.back(), "video file:b.mp3");
}

TEST_F(FileSourceTest, StoppedSegmentsNeverMoveOn) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  loadFolder();
  source->play();
  source->seek(10);  // the fake reports the stopped segment's end, as a player node does
  source->pause();
  source->play();
  source->next();
  scheduler->runPending();
  // Each stop made the fake report an end. Had one of them been acted on, there would be more
  // segments here, or b.mp3 would have come too early. After the pause, a.mp3 goes on from the 10
  // s of the seek.
  EXPECT_EQ(player->segments, (Segments{{"a.mp3", 0}, {"a.mp3", frameAt(10)}, {"a.mp3", frameAt(10)}, {"b.mp3", 0}}));
  EXPECT_EQ(events.back(), "video file:b.mp3");

  // An end that is reported but not yet handled when the user moves on is stale too.
  player->end();
  source->next();
  scheduler->runPending();
  // next() has already gone on to c.mp3. A step for the older end as well would have added a sixth
  // segment.
  EXPECT_EQ(player->segments.back(), (FakePlayer::Segment{"c.mp3", 0}));
  EXPECT_EQ(player->segments.size(), 5u);

  // And one handled after a pause.
  player->end();
  source->pause();
  scheduler->runPending();
  EXPECT_EQ(player->segments.size(), 5u);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(FileSourceTest, PlayAndPauseAreIdempotent) {
  songs({"a.mp3"});
  loadFolder();
  takeEvents();
  // The source is already paused after a load, so this reports no "state 2".
  source->pause();
  source->play();
  source->play();
  source->pause();
  source->pause();
  EXPECT_EQ(takeEvents(), (Events{"state 1", "state 2"}));
  EXPECT_EQ(player->segments.size(), 1u);
}

TEST_F(FileSourceTest, VolumeIsClampedAndLinear) {
  // The volume before anything has set one.
  EXPECT_EQ(source->volume(), 60);
  const std::pair<int, float> cases[] = {{150, 1.0f}, {-20, 0.0f}, {35, 0.35f}};
  // Levels are cut to the range 0 to 100 and then divided by 100, so 150 gives a gain of 1 and 35
  // gives 0.35.
  for (auto [level, gain] : cases) {
    source->setVolume(level);
    EXPECT_FLOAT_EQ(player->volume, gain) << level;
  }
  EXPECT_EQ(source->volume(), 35);
}

TEST_F(FileSourceTest, TitlesComeFromTagsOrNamesAndAreKept) {
  // Without a tag these files take their name as the title; the entries that follow replace some
  // of them.
  songs({"Intro.mp3", "Song.mp3", "Blank.mp3", "a.b.wav", "Wide.mp3", "NoBreak.mp3"});
  probe->playable["Song.mp3"] = song(60, "  Song \t");
  // Nothing is left of this tag once the spaces are cut off, so the file name is used.
  probe->playable["Blank.mp3"] = song(60, "   ");
  // No-break, ideographic and em spaces around the tag; a tag of no-break spaces alone.
  probe->playable["Wide.mp3"] = song(60, "\u00A0\u3000노래 하나\u2003\n");
  probe->playable["NoBreak.mp3"] = song(60, "\u00A0\u00A0\u202F");
  loadFolder();

  EXPECT_EQ(source->title("file:Intro.mp3"), "Intro");
  EXPECT_EQ(source->title("file:Song.mp3"), "Song");
  EXPECT_EQ(source->title("file:Blank.mp3"), "Blank");
  EXPECT_EQ(source->title("file:Wide.mp3"), "노래 하나");
  EXPECT_EQ(source->title("file:NoBreak.mp3"), "NoBreak");
  // Only the last extension is cut off.
  EXPECT_EQ(source->title("file:a.b.wav"), "a.b");
  // An id needs its "file:" in front, even when the name is in the list.
  EXPECT_EQ(source->title("Intro.mp3"), std::nullopt);
  EXPECT_EQ(source->title("file:other.mp3"), std::nullopt);

  // Cached across folders; a name never seen is not cached.
  test::TempDir other;
  std::ofstream(other / "other.mp3") << "audio";
  probe->playable["other.mp3"] = song(60, "Other");
  source->setFolder(other.path().string());
  loadFolder();
  EXPECT_EQ(source->title("file:other.mp3"), "Other");
  // Song.mp3 is not in the new folder; its title is remembered from the first load.
  EXPECT_EQ(source->title("file:Song.mp3"), "Song");
}

TEST_F(FileSourceTest, ControlInfoNamesTheFolderOnlyWhenSet) {
  settings.remove(FileSource::folderKey);
  source = make();
  EXPECT_FALSE(source->hasFolder());
  EXPECT_EQ(source->controlInfo(), (nlohmann::json{{"count", 0}, {"skipped", 0}}));
  // This folder need not exist, because setting it reads nothing. The slash at the end is left out
  // of the name shown but stays in the setting.
  source->setFolder("/home/teacher/Practice/");
  EXPECT_TRUE(source->hasFolder());
  EXPECT_EQ(source->controlInfo()["folder"], "Practice");
  EXPECT_EQ(settings.string(FileSource::folderKey), "/home/teacher/Practice/");
}

TEST_F(FileSourceTest, NewerLoadOrFolderDropsAnOlderProbe) {
  songs({"a.mp3"});
  source->load("", std::nullopt, 0, 0);
  // The second load lets go of the first one's ticket, so answer(0) finds it gone and calls
  // nothing.
  source->load("", std::nullopt, 0, 0);
  EXPECT_FALSE(probe->answer(0));
  EXPECT_TRUE(probe->answer(1));
  EXPECT_EQ(takeEvents(), (Events{"video file:a.mp3", "ready 1"}));

  source->load("", std::nullopt, 0, 0);
  // Setting a folder drops the pending probe even when the path is the same, and does not start a
  // new load.
  source->setFolder(folder.path().string());
  EXPECT_FALSE(probe->answerLatest());
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_TRUE(source->trackNames().empty());
}

TEST_F(FileSourceTest, LoadAndSetFolderStopAndSave) {
  songs({"a.mp3"});
  loadFolder();
  source->play();
  player->played = frameAt(3);
  // The same path again, so the place saved here still fits at the next load.
  source->setFolder(folder.path().string());
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ((*settings.value(FileSource::posKey))["seconds"], 3.0);

  loadFolder();
  source->play();
  player->played = frameAt(4);
  loadFolder();
  EXPECT_FALSE(source->isPlaying());
  // The second load resumed at 3 s, and 4 s more were played before the third one saved.
  EXPECT_EQ((*settings.value(FileSource::posKey))["seconds"], 7.0);
  // One stop came from setFolder() and one from the load during play. The loads made while nothing
  // was playing add none.
  EXPECT_EQ(player->stops, 2);
}

TEST_F(FileSourceTest, TracksThatWentAwayAreSkippedOnceAround) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  loadFolder();
  source->play();
  // The list from the load still has b.mp3, so the missing file is noticed only when its turn
  // comes.
  fs::remove(folder / "b.mp3");
  player->end();
  scheduler->runPending();
  EXPECT_EQ(player->segments.back(), (FakePlayer::Segment{"c.mp3", 0}));

  fs::remove(folder / "a.mp3");
  fs::remove(folder / "c.mp3");
  takeEvents();
  // Goes once round the list from c.mp3, finds every file gone and stops with a single error
  // instead of searching on.
  source->next();
  EXPECT_EQ(takeEvents(), Events{"error 9011"});
  EXPECT_FALSE(source->isPlaying());
  // Nothing to resume from.
  source->play();
  EXPECT_EQ(takeEvents(), Events{"error 9011"});
}

TEST_F(FileSourceTest, FilesThePlayerCannotOpenAreSkippedOnceAround) {
  songs({"a.mp3", "b.mp3", "c.mp3"});
  loadFolder();
  source->play();
  // A file that does not open moves the source on just as an ordinary end does.
  player->end(SegmentEnd::fileFailed);
  scheduler->runPending();
  player->end();
  scheduler->runPending();
  EXPECT_EQ(player->segments, (Segments{{"a.mp3", 0}, {"b.mp3", 0}, {"c.mp3", 0}}));
  takeEvents();

  // A played track starts the count anew; three failures in a row end it.
  for (int i = 0; i < 3; ++i) {
    // c.mp3 fails and leads to a.mp3, that one to b.mp3, and the third failure equals the number
    // of tracks, so it brings the error. Two segments were added to the three from before.
    player->end(SegmentEnd::fileFailed);
    scheduler->runPending();
  }
  EXPECT_EQ(takeEvents(), (Events{"video file:a.mp3", "video file:b.mp3", "error 9011"}));
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(player->segments.size(), 5u);
}

TEST_F(FileSourceTest, RefusedOutputStopsWithNonePlayable) {
  songs({"a.mp3", "b.mp3"});
  loadFolder();
  source->seek(5);
  source->play();
  takeEvents();
  // Here the output is at fault and not the file, so another track would fare no better: b.mp3 is
  // not tried.
  player->end(SegmentEnd::outputFailed);
  scheduler->runPending();
  EXPECT_EQ(takeEvents(), Events{"error 9013"});
  EXPECT_FALSE(source->isPlaying());
  // Playing again starts where the refused segment would have.
  source->play();
  // No time was played, so the place is still the 5 s set by the seek.
  EXPECT_EQ(player->segments.back(), (FakePlayer::Segment{"a.mp3", frameAt(5)}));
}

TEST_F(FileSourceTest, NewOutputResumesFromTheCurrentPlace) {
  songs({"a.mp3"});
  loadFolder();
  // While paused there is no segment to move to the new output.
  player->onOutputChanged();
  EXPECT_TRUE(player->segments.empty());

  source->play();
  player->played = frameAt(12);
  // The source reads the place reached, 12 s, and starts a new segment from there. Listeners hear
  // nothing of it: neither the track nor the state is reported again.
  player->onOutputChanged();
  scheduler->runPending();
  EXPECT_EQ(player->segments, (Segments{{"a.mp3", 0}, {"a.mp3", frameAt(12)}}));
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(takeEvents(), (Events{"video file:a.mp3", "ready 1", "state 1"}));

  // The player outlives the source here, so the source has to take its handler back, or a later
  // change of output would call into an object that is gone.
  source.reset();
  EXPECT_FALSE(player->onOutputChanged);
}

}  // namespace
