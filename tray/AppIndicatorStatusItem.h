#pragma once

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/MainLoopScheduler.h"
#include "faces/AppParts.h"
#include "platform/GObjectPtr.h"
#include "platform/Signal.h"
#include "tray/StatusMenu.h"
#include "tray/StatusMenuLine.h"

namespace tavi {

// The status item in the desktop panel's tray (a StatusNotifierItem) with the status menu. The tray
// cannot tell when its menu is about to open, so the menu is rebuilt, in the turn after the faces
// were marked stale, when what it shows changed.
class AppIndicatorStatusItem {
 public:
  explicit AppIndicatorStatusItem(AppParts parts);
  ~AppIndicatorStatusItem();
  AppIndicatorStatusItem(const AppIndicatorStatusItem&) = delete;
  AppIndicatorStatusItem& operator=(const AppIndicatorStatusItem&) = delete;

  // Rebuilds the menu when anything it shows changed since the last build; nothing otherwise.
  void refresh();
  // The same menu, rebuilt, popped up at the pointer over `widget` (the control window's view).
  void popUpMenu(GtkWidget* widget);

  // How many times the tray's menu was built, for tests and the benchmark.
  int rebuildCount() const { return rebuilds_; }

 private:
  // A GtkMenu built from the model, with what lives exactly as long as it: the handlers of its
  // items and the key groups of its shortcuts.
  struct MenuWidgets {
    ~MenuWidgets();
    GObjectPtr<GtkWidget> menu;
    std::vector<SignalConnection> handlers;
    std::vector<GObjectPtr<GtkAccelGroup>> keys;
  };

  std::unique_ptr<MenuWidgets> buildMenu(const std::vector<StatusMenuLine>& lines);
  GtkWidget* buildMenu(const std::vector<StatusMenuLine>& lines, MenuWidgets& widgets);
  void appendLine(GtkWidget* menu, const StatusMenuLine& line, MenuWidgets& widgets);
  // Keeps a replaced tray menu until the main loop has nothing more urgent to run.
  void retire(std::unique_ptr<MenuWidgets> menu);
  // A line was chosen: its mark stays as the model says, and its action runs once the menu's signal
  // is over; then the menu shows what it changed.
  void choose(GtkMenuItem* item, bool marked, const std::function<void()>& action);

  StatusMenu menu_;
  StaleFaces& faces_;
  StaleFaces::FaceID face_ = 0;
  // The model the tray's menu was last built from.
  std::optional<std::vector<StatusMenuLine>> built_;
  int rebuilds_ = 0;
  // Actions run from here, after the menu's own signal has finished.
  MainLoopScheduler scheduler_;
  GObjectPtr<AppIndicator> indicator_;
  std::unique_ptr<MenuWidgets> tray_;
  std::unique_ptr<MenuWidgets> popup_;
  // Replaced tray menus a click may still be on its way to, and the idle source that frees them.
  std::vector<std::unique_ptr<MenuWidgets>> retired_;
  guint sweep_ = 0;
  // Set while a mark is put back, whose signal is not a choice.
  bool restoring_ = false;
};

}  // namespace tavi
