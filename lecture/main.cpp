// The program behind `PROGRAM --lecture-picture YYYY-MM-DD FILE`, started by the launcher with the
// launcher's own arguments: reads the edition's lecture log and writes one file, nothing else.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/AppInfo.h"
#include "base/SupportPaths.h"
#include "lecture/LecturePictureCommand.h"
#include "lecture/PixbufPngWriter.h"
#include "outputs/LogSink.h"
#include "timer/Clock.h"

using namespace tavi;

int main(int argc, char** argv) {
  std::string program = argc > 0 ? argv[0] : "";
  program = program.substr(program.find_last_of('/') + 1);
  // This program lies in PREFIX/lib/daveviduz/, beside the launcher's PREFIX/bin/.
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec)
    AppInfo::setMain(AppInfo::fromDirectory(AppInfo::installedDirectory(program, exe.parent_path().parent_path().parent_path())));
  PixbufPngWriter png;
  const auto result = LecturePictureCommand::run(std::vector<std::string>(argv + std::min(argc, 2), argv + argc),
                                                 supportDirectory() / LogSink::fileName, Calendar::current(),
                                                 wallClockNow(), png);
  if (!result.message.empty()) std::cerr << program << ": " << result.message << '\n';
  return result.status;
}
