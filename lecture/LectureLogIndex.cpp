/*
 * Maps each day to the byte ranges of its lines in the log and reads those ranges back on demand.
 * A refresh first checks that the file is still the one read before, then scans from the last
 * offset in chunks and files each line under a day. Lookups of days use the map alone, while
 * fetching lines opens the file again and relies on the offsets of the last refresh. Call
 * `refresh` before them to see appended lines.
 */
#include "lecture/LectureLogIndex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string_view>

#include "base/RegularFile.h"
#include "outputs/LectureLogLine.h"

namespace tavi {

namespace {

constexpr std::size_t chunkSize = 1 << 20;
// A day's following lines stop here even without a start: a log holds nothing that long between two.
constexpr std::size_t followingLimit = 256 * 1024;
constexpr std::size_t seenSize = 512;

// Owns the descriptor and closes it once; a copy would close it a second time, so copying is
// deleted.
class File {
 public:
  explicit File(const std::filesystem::path& path) : fd_(openRegularFile(path, O_RDONLY)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Up to `size` bytes at `offset`; fewer at the end of the file, none on an error.
  std::string read(std::uint64_t offset, std::size_t size) const {
    std::string out(size, '\0');
    std::size_t got = 0;
    // `pread` may return less than asked or be interrupted by a signal, so it is repeated until
    // the size is reached or the file ends. It takes its own offset and leaves the descriptor's
    // position alone.
    while (got < size) {
      const ssize_t n = ::pread(fd_, out.data() + got, size - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
  }

 private:
  int fd_;
};

// Calls `each(line, begin, end)` for every whole line of `text`, which starts at `base` in the file,
// and returns the offset just after the last whole line.
template <typename Each>
std::uint64_t eachLine(std::string_view text, std::uint64_t base, Each each) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t feed = text.find('\n', at);
    if (feed == std::string_view::npos) break;
    // `end` includes the line feed, so the end of one line equals the begin of the next, which
    // lets `add` join them.
    each(text.substr(at, feed - at), base + at, base + feed + 1);
    at = feed + 1;
  }
  return base + at;
}

bool blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

LectureLogIndex::LectureLogIndex(std::filesystem::path file, const Calendar& calendar)
    : file_(std::move(file)), clock_(calendar) {}

// With `read_` at 0 and `seen_` empty, the next refresh scans from the start, whichever file it
// finds.
void LectureLogIndex::clear() {
  days_.clear();
  read_ = 0;
  seen_.clear();
  lastDay_.reset();
  openDay_.reset();
}

void LectureLogIndex::add(CalendarDay day, std::uint64_t begin, std::uint64_t end) {
  // Lines [0, 50) and [50, 90) of one day become the single range [0, 90). A gap, such as a blank
  // line or another day's line, starts a new range.
  auto& ranges = days_[day];
  if (!ranges.empty() && ranges.back().end == begin)
    ranges.back().end = end;
  else
    ranges.push_back({begin, end});
}

bool LectureLogIndex::refresh() {
  const File file(file_);
  struct stat info {};
  if (!file.ok() || ::fstat(file.fd(), &info) != 0) {
    const bool had = !days_.empty();
    clear();
    return had;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  bool changed = false;
  // `seen_` is never longer than `read_`, so the subtraction cannot wrap. The size test comes
  // before the read, which then lies within the file.
  if (info.st_dev != device_ || info.st_ino != inode_ || size < read_ ||
      file.read(read_ - seen_.size(), seen_.size()) != seen_) {
    changed = !days_.empty() || read_ > 0;
    clear();
    device_ = info.st_dev;
    inode_ = info.st_ino;
  }
  // The size was taken once above, so lines appended during the scan wait for the next call.
  while (read_ < size) {
    const std::string chunk = file.read(read_, static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize, size - read_)));
    if (chunk.empty()) break;
    const std::uint64_t next = eachLine(chunk, read_, [this, &changed](std::string_view line, std::uint64_t begin,
                                                                        std::uint64_t end) {
      if (blank(line)) return;
      auto time = LectureLogLine::quickTime(line);
      auto cue = LectureLogLine::quickCue(line);
      // The full JSON reading is the slow way, used just where the text search misses the time or
      // the cue.
      if (!time || !cue)
        if (const auto parsed = LectureLogLine::parse(line)) {
          time = parsed->at;
          cue = parsed->cue;
        }
      // A line without a time belongs with the line before it, where it shows as skipped.
      auto day = time ? std::optional(clock_.dayOf(*time)) : lastDay_;
      // A line without a time before any dated line has no day to belong to and is left out.
      if (!day) return;
      // A start on the 4th at 23:30 makes the 4th the open day, so a warning at 00:10 on the 5th
      // is filed under the 4th. A line dated before the open day keeps its own day.
      if (cue == CueKind::start)
        openDay_ = day;
      else if (openDay_ && *openDay_ <= *day)
        day = openDay_;
      // Cleared after the day was chosen, so the end line itself is still filed with its start.
      if (cue == CueKind::end) openDay_.reset();
      lastDay_ = day;
      add(*day, begin, end);
      changed = true;
    });
    // A line longer than a chunk is no line of this log: passed over whole.
    if (next == read_) {
      const std::size_t feed = chunk.find('\n');
      // A short chunk without a line feed is a last line still being written; `read_` stays before
      // it and the next refresh tries again.
      if (feed == std::string::npos && chunk.size() < chunkSize) break;
      read_ += feed == std::string::npos ? chunk.size() : feed + 1;
      continue;
    }
    read_ = next;
  }
  const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(seenSize, read_));
  seen_ = file.read(read_ - keep, keep);
  return changed;
}

std::vector<CalendarDay> LectureLogIndex::days() const {
  std::vector<CalendarDay> out;
  out.reserve(days_.size());
  for (const auto& [day, ranges] : days_) out.push_back(day);
  return out;
}

std::optional<CalendarDay> LectureLogIndex::latest() const {
  if (days_.empty()) return std::nullopt;
  return days_.rbegin()->first;
}

std::optional<CalendarDay> LectureLogIndex::before(CalendarDay day) const {
  // `lower_bound` finds the first day not earlier than `day`, so the entry before it is strictly
  // earlier, even when `day` itself has no lines.
  auto found = days_.lower_bound(day);
  if (found == days_.begin()) return std::nullopt;
  return std::prev(found)->first;
}

std::optional<CalendarDay> LectureLogIndex::after(CalendarDay day) const {
  const auto found = days_.upper_bound(day);
  if (found == days_.end()) return std::nullopt;
  return found->first;
}

LectureLogIndex::Lines LectureLogIndex::linesOf(CalendarDay day) const {
  Lines out;
  const auto found = days_.find(day);
  if (found == days_.end()) return out;
  const File file(file_);
  if (!file.ok()) return out;
  for (const Range& range : found->second) {
    const std::string text = file.read(range.begin, static_cast<std::size_t>(range.end - range.begin));
    eachLine(text, range.begin, [&out](std::string_view line, std::uint64_t, std::uint64_t) {
      if (!blank(line)) out.day.emplace_back(line);
    });
  }
  // Reading on from the end of the day's last range, with a limit, gives `LectureDay::build` what
  // it needs to settle a practice left open.
  const std::string rest = file.read(found->second.back().end, followingLimit);
  bool done = false;
  eachLine(rest, 0, [&out, &done](std::string_view line, std::uint64_t, std::uint64_t) {
    if (done || blank(line)) return;
    out.following.emplace_back(line);
    // The cheap cue search goes first. A start that does not parse must not stop the collecting,
    // because `LectureDay::build` would skip it and lack the line that closes the practice.
    done = LectureLogLine::quickCue(line) == CueKind::start && LectureLogLine::parse(line).has_value();
  });
  return out;
}

}  // namespace tavi
