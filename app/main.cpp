#include <cstring>
#include <iostream>
#include <string>

#include "BuildConfig.h"
#include "app/AppInfo.h"
#include "app/Edition.h"

using namespace tavi;

int main(int argc, char** argv) {
  std::string program = argc > 0 ? argv[0] : "";
  program = program.substr(program.find_last_of('/') + 1);
  AppInfo::setMain(AppInfo::fromDirectory(AppInfo::installedDirectory(program)));

  const Edition& edition = Edition::current();
  const AppInfo& info = AppInfo::main();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << edition.appName() << ' '
                << info.info("CFBundleShortVersionString").value_or(build::version) << " ("
                << info.info("CFBundleVersion").value_or(build::buildNumber) << "), edition "
                << edition.rawValue() << '\n';
      return 0;
    }
  }
  return 0;
}
