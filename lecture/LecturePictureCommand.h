#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lecture/PngWriter.h"
#include "timer/Calendar.h"
#include "timer/Date.h"

namespace tavi {

// `PROGRAM --lecture-picture YYYY-MM-DD FILE.svg|FILE.png`: draws that day of the lecture log into
// the file. Reads only the log and writes only the file: no display, no running instance.
class LecturePictureCommand {
 public:
  // PNG files are drawn at twice the picture's size, sharp on a projector or in print.
  static constexpr double pngScale = 2;

  struct Result {
    int status = 0;
    // One line for the teacher's terminal; empty on success.
    std::string message;
    bool operator==(const Result&) const = default;
  };

  // `arguments` are those after the flag.
  static Result run(const std::vector<std::string>& arguments, const std::filesystem::path& log,
                    const Calendar& calendar, Date now, PngWriter& png);
};

}  // namespace tavi
