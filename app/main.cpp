// The program's entry: answers --version, writes a slide deck, hands --lecture-picture to its own
// program, switches the running timer's phone remote, hands links to a running instance, or loads
// the desktop part. Only GIO is linked here, so forwarding a link stays fast.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "BuildConfig.h"
#include "app/DesktopEntry.h"
#include "app/PictureProgram.h"
#include "base/AppInfo.h"
#include "base/Edition.h"
#include "links/LinkText.h"
#include "links/SlideDeckCommand.h"
#include "outputs/Diag.h"
#include "platform/MainProcessGraphics.h"
#include "platform/SingleInstance.h"
#include "remote/RemoteCommand.h"

using namespace tavi;

namespace {

void printVersion() {
  const AppInfo& info = AppInfo::main();
  std::cout << Edition::current().appName() << ' '
            << info.info("CFBundleShortVersionString").value_or(build::version) << " ("
            << info.info("CFBundleVersion").value_or(build::buildNumber) << "), edition "
            << Edition::current().rawValue() << '\n';
}

// Where the desktop module and the picture program lie, relative to this program.
std::filesystem::path libraryFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return exe.parent_path() / build::desktopModuleDir;
}

int runDesktop(const std::string& program, const std::vector<std::string>& links) {
  auto module = libraryFolder() / desktopModuleName;
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::cerr << "Cannot load the desktop part: " << dlerror() << '\n';
    return 1;
  }
  auto entry = reinterpret_cast<DesktopMain>(dlsym(handle, desktopEntryName));
  if (!entry) {
    std::cerr << "The desktop part has no entry point.\n";
    return 1;
  }
  std::vector<const char*> raw;
  for (const auto& link : links) raw.push_back(link.c_str());
  return entry(program.c_str(), static_cast<int>(raw.size()), raw.data());
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = argc > 0 ? argv[0] : "";
  program = program.substr(program.find_last_of('/') + 1);
  AppInfo::setMain(AppInfo::fromDirectory(AppInfo::installedDirectory(program)));

  // Writes a file and ends: no display, no running instance.
  if (argc > 1 && std::strcmp(argv[1], SlideDeckCommand::option) == 0)
    return SlideDeckCommand::run(std::vector<std::string>(argv + 2, argv + argc), std::cerr);
  // Drawing needs GdkPixbuf and librsvg, which would slow every forwarded link down if linked here. argv[0]
  // stays as given: it names the edition.
  if (argc > 1 && std::strcmp(argv[1], pictureFlag) == 0) {
    const auto picture = libraryFolder() / pictureProgramName;
    execv(picture.c_str(), argv);
    std::cerr << program << ": cannot start " << picture.string() << ": " << std::strerror(errno) << '\n';
    return 1;
  }

  const std::string appId = AppInfo::main().bundleIdentifier().value_or(build::krBundleId);
  // Asks the running instance over the bus; never starts one.
  if (argc > 1 && std::strcmp(argv[1], RemoteCommand::option) == 0)
    return RemoteCommand::run(std::vector<std::string>(argv + 2, argv + argc), appId, std::cout, std::cerr);

  std::vector<std::string> links;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      printVersion();
      return 0;
    }
    // Escaped here already: the bus only carries valid UTF-8.
    links.push_back(encodeLinkText(argv[i]));
  }

  // Before any thread starts, as the environment is not safe to change beside one. WebKit's
  // main-process monitor of the whole system's memory wakes every few seconds for the life of the
  // program; each web process still weighs its own memory, which is enough for pages this small.
  setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 0);
  mainProcessGraphics::keepDriversOut();
  SingleInstance instance(appId);
  if (auto pid = instance.runningInstancePid()) {
    Diag::log("이미 켜져 있음 pid " + std::to_string(*pid) + " → 그쪽을 열고 끔");
    if (instance.forward(links)) return 0;
  }
  return runDesktop(program, links);
}
