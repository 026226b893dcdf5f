// Memory of the capsule's page and the control window's page: the resident memory (PSS) of this
// process and every process below it, with the capsule alone and then with the control window
// shown, once with the control page in a web process of its own and once sharing the capsule's.
// Run under scripts/harness.sh from the repository (it reads Skin/ and tests/data/).

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/AppInfo.h"
#include "control/ControlWindow.h"
#include "tests/support/AppRig.h"
#include "tests/support/WebProcesses.h"
#include "web/TaviWebView.h"

using namespace tavi;
using Steady = std::chrono::steady_clock;

namespace {

bool spinUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = Steady::now() + limit;
  while (!done() && Steady::now() < end) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return done();
}

void settle(std::chrono::seconds time) { spinUntil([] { return false; }, time); }

bool loaded(GtkWidget* view) {
  return webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view)) && !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view));
}

// One configuration in this process: prints the memory with the capsule, then with both pages.
int measure(bool shared) {
  const std::filesystem::path source = std::filesystem::current_path();
  AppInfo::setMain(AppInfo::fromDirectory(source / "tests" / "data" / "control-app"));
  auto capsule = std::make_unique<TaviWebView>(TaviWebView::Options{
      .ephemeral = true, .transparent = true, .lightweight = true, .sharedProcess = shared});
  GtkWidget* panel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(panel), 480, 200);
  gtk_container_add(GTK_CONTAINER(panel), capsule->widget());
  gtk_widget_show_all(panel);
  capsule->loadFile(source / "Skin" / "skins" / "v7" / "index.html", source / "Skin");
  if (!spinUntil([&] { return loaded(capsule->widget()); }, std::chrono::seconds(30))) return 1;
  settle(std::chrono::seconds(3));
  const double alone = test::pssMB(test::processFamily(getpid()));

  test::AppRig rig;
  ControlWindow control(rig.parts(), nullptr);
  control.show();
  if (!spinUntil([&] { return loaded(control.view()); }, std::chrono::seconds(30))) return 1;
  settle(std::chrono::seconds(3));
  const double both = test::pssMB(test::processFamily(getpid()));
  std::printf("%-34s web processes %zu, PSS capsule alone %.0f MB, with the control window %.0f MB (+%.0f)\n",
              shared ? "control page in the capsule's process:" : "control page in a process of its own:",
              test::webProcesses().size(), alone, both, both - alone);
  gtk_widget_destroy(panel);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under scripts/harness.sh\n");
    return 1;
  }
  if (argc == 2) return measure(std::string(argv[1]) == "shared");
  // Each configuration in a fresh process: web processes are shared for the life of a process.
  int status = 0;
  for (const char* mode : {"separate", "shared"}) {
    char* args[] = {argv[0], const_cast<char*>(mode), nullptr};
    gint exit = 1;
    if (!g_spawn_sync(nullptr, args, nullptr, G_SPAWN_CHILD_INHERITS_STDIN, nullptr, nullptr, nullptr, nullptr, &exit,
                      nullptr) ||
        !g_spawn_check_wait_status(exit, nullptr))
      status = 1;
  }
  return status;
}
