#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/MainLoopScheduler.h"
#include "control/ControlSurface.h"
#include "control/ControlWindowController.h"
#include "faces/AppParts.h"
#include "lecture/LecturePanel.h"
#include "lecture/PixbufPngWriter.h"
#include "links/GtkClipboardWriter.h"
#include "platform/GObjectPtr.h"
#include "platform/Signal.h"
#include "web/TaviWebView.h"

namespace tavi {

// The control window: a dark window of the application holding the control page (Skin/control)
// in a web view. Closing it only hides it. What the page asks for and what it is shown is decided
// by ControlWindowController; this is the window it drives.
class ControlWindow final : private ControlSurface {
 public:
  // The window belongs to `application` (so Ctrl+W / Ctrl+Q reach it); not shown yet.
  ControlWindow(AppParts parts, GtkApplication* application);
  ~ControlWindow() override;
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;

  void show();
  bool isOpen() const;
  // The view the status menu pops up over.
  GtkWidget* view() const;

 private:
  void present() override;
  bool isVisible() const override;
  Rect frame() const override;
  Size decorations() const override;
  std::optional<Rect> workArea() const override;
  void setFrame(Rect frame) override;
  void chooseFolder(std::function<void(std::optional<std::string>)> done) override;
  void chooseSaveFile(const std::string& title, const std::string& suggestedName,
                      std::function<void(std::optional<std::string>)> done) override;
  void focusPage() override;
  void pressPasteKey() override;

  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }
  void injectScripts();
  void loadPage();
  void centre();
  // The decorations the window manager's frame adds, once it has framed the window.
  std::optional<Size> framedDecorations() const;
  void framed();
  void fixPageSize(int width, int height);
  // Shows `chooser` modal to the window; `done` gets the chosen path, or nothing.
  void runChooser(GObjectPtr<GtkFileChooserNative> chooser, std::function<void(std::optional<std::string>)> done);

  MainLoopScheduler scheduler_;
  GtkClipboardWriter clipboard_;
  std::unique_ptr<TaviWebView> web_;
  GObjectPtr<GtkWidget> window_;
  GObjectPtr<GtkFileChooserNative> chooser_;
  std::vector<SignalConnection> connections_;
  SignalConnection chooserResponse_;
  Size pageSize_;
  // The frame's decorations as last measured: before the window manager frames the window (at
  // launch, or shown again from hidden) the window has none yet.
  Size decorations_;
  bool awaitingFrame_ = true;
  bool centreWhenFramed_ = false;
  SystemClock clock_;
  PixbufPngWriter png_;
  LecturePanel lecture_;
  std::unique_ptr<ControlWindowController> controller_;
};

}  // namespace tavi
