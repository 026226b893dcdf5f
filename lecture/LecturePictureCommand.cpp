/*
 * Checks the arguments, builds the asked day from the log and writes its picture, returning an
 * exit status with a message. Status 2 means the call itself was wrong and is decided before the
 * log is read; status 1 means there was no practice to draw or the file could not be written.
 */
#include "lecture/LecturePictureCommand.h"

#include <algorithm>
#include <cctype>

#include "base/Edition.h"
#include "base/FileWrite.h"
#include "lecture/LectureDay.h"
#include "lecture/LectureLogIndex.h"
#include "lecture/LecturePicture.h"

namespace tavi {

namespace {

std::string lowerExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  // `tolower` is undefined for negative values, hence the `unsigned char`.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

LecturePictureCommand::Result LecturePictureCommand::run(const std::vector<std::string>& arguments,
                                                         const std::filesystem::path& log, const Calendar& calendar,
                                                         Date now, PngWriter& png) {
  if (arguments.size() != 2)
    return {2, loc("사용법: --lecture-picture YYYY-MM-DD 파일.svg|파일.png",
                   "usage: --lecture-picture YYYY-MM-DD FILE.svg|FILE.png")};
  const auto day = CalendarDay::fromText(arguments[0]);
  if (!day)
    return {2, loc("날짜가 아니에요: " + arguments[0] + " (YYYY-MM-DD로 적어 주세요)",
                   "not a date: " + arguments[0] + " (write it as YYYY-MM-DD)")};
  const std::filesystem::path file = arguments[1];
  const std::string extension = lowerExtension(file);
  if (extension != ".svg" && extension != ".png")
    return {2, loc("파일 이름은 .svg나 .png로 끝나야 해요: " + file.string(),
                   "the file must end in .svg or .png: " + file.string())};

  std::error_code ignored;
  // Compares the files themselves, so another spelling of the path or a link to the log is caught
  // too. A target that does not exist yet gives an error and false, and passes.
  if (std::filesystem::equivalent(file, log, ignored))
    return {2, loc("실습 기록 파일에는 그림을 쓸 수 없어요: " + file.string(),
                   "that is the lecture log itself: " + file.string())};

  LectureLogIndex index(log, calendar);
  // The index knows no days until it is refreshed, so this must come before `linesOf`.
  index.refresh();
  const auto lines = index.linesOf(*day);
  const LectureDay lecture = LectureDay::build(*day, lines.day, lines.following, index.clock(), now);
  // Returns before anything is written, so an existing picture stays as it was.
  if (lecture.practices.empty())
    return {1, loc(day->text() + "에는 실습 기록이 없어요 (" + log.string() + ")",
                   "no practice on " + day->text() + " in " + log.string())};

  const std::string svg = LecturePicture::svg(lecture, calendar);
  const bool written = extension == ".svg" ? writeFileAtomically(file, svg) : png.write(svg, file, pngScale);
  if (!written) return {1, loc("파일을 쓸 수 없어요: " + file.string(), "cannot write the file: " + file.string())};
  return {0, ""};
}

}  // namespace tavi
