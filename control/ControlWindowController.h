#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Geometry.h"
#include "base/Scheduler.h"
#include "control/ControlSurface.h"
#include "control/RemoteSection.h"
#include "control/SlideLinksSection.h"
#include "faces/AppParts.h"
#include "lecture/LecturePanel.h"
#include "links/ClipboardWriter.h"
#include "web/ScriptHost.h"
#include "web/ScriptQueue.h"

namespace tavi {

// The control page's host: turns the page's messages ({a: action, v: value}) into calls on the
// parts, pushes the whole state back to the page once in each turn of the main loop in which the
// faces were marked stale (every message marks them) and every second while the window is shown
// when it changed, resizes the window to the page's height, and runs the page's self test.
class ControlWindowController {
 public:
  // The page's width, in points.
  static constexpr double width = 460;
  static constexpr double initialHeight = 600;
  // Heights the page reports at or below this are not used.
  static constexpr double minimumPageHeight = 100;
  // Room kept free above and below the window on its screen.
  static constexpr double screenMargin = 24;
  static constexpr double refreshInterval = 1.0;

  // Takes over the page's and the surface's callbacks; all must outlive the controller. Without a
  // lecture panel the page's past-practices section gets no answers.
  ControlWindowController(AppParts parts, ScriptHost& page, ControlSurface& surface, ClipboardWriter& clipboard,
                          Scheduler& scheduler, LecturePanel* lecture = nullptr);
  ~ControlWindowController();
  ControlWindowController(const ControlWindowController&) = delete;
  ControlWindowController& operator=(const ControlWindowController&) = delete;

  // Brings the window up and looks at the state every second until it closes; the page is sent
  // what changed since the last push.
  void show();
  // Pushes the state, once the page is ready.
  void refresh();
  bool isOpen() const { return surface_.isVisible(); }
  // Runs the folder chooser; a chosen folder becomes the music source.
  void chooseMusicFolder();
  // Focuses the link field, pastes with Ctrl+V, saves, then starts the one-minute test.
  void selfTest();

  void handleMessage(const nlohmann::json& body);
  void webProcessTerminated();
  void windowClosed();
  // The window manager framed the window: fits the page's last height again, now that the
  // decorations are known (before that they count as none).
  void windowFramed();

  bool ready() const { return queue_.ready(); }

  // The frame that fits a page of `pageHeight` (at most the work area's height less the margin),
  // with its top edge where it was, moved up when its bottom would leave the work area; none when
  // the height is too small to use.
  static std::optional<Rect> fittedFrame(Rect frame, Size decorations, double pageHeight,
                                         std::optional<Rect> workArea);

 private:
  void perform(const std::string& action, const nlohmann::json& value);
  void start(const nlohmann::json& value);
  void setVolume(const nlohmann::json& value);
  void chooseScreen(const nlohmann::json& value);
  void applyLink(const nlohmann::json& value);
  void resize(const nlohmann::json& value);
  void fit(double pageHeight);
  void folderChosen(const std::string& path);
  void showLecture(const nlohmann::json& value);
  void saveLecture(const nlohmann::json& value);
  void refreshLecture(bool force);
  // What the tick does: a push only when the state differs from the one the page has.
  void refreshIfChanged();
  void push(bool unchangedToo);
  bool practiceRuns() const;

  void scheduleTick();
  void stopTicks();
  // Runs `step` after `seconds` while this controller lives.
  Scheduler::TaskID later(double seconds, std::function<void(ControlWindowController&)> step);
  // `done` gets the script's result while this controller lives.
  void ask(const std::string& script, std::function<void(ControlWindowController&, const nlohmann::json&)> done);

  AppParts parts_;
  ScriptHost& page_;
  ControlSurface& surface_;
  Scheduler& scheduler_;
  LecturePanel* lecture_;
  std::optional<double> pageHeight_;
  ScriptQueue queue_;
  SlideLinksSection links_;
  RemoteSection remote_;
  std::optional<Scheduler::TaskID> tick_;
  StaleFaces::FaceID face_ = 0;
  std::optional<std::string> urlError_;
  bool clearURL_ = false;
  // The state the page was last sent, so that a second with nothing new sends nothing.
  std::string pushed_;
  // Answers from the page and the chooser may come after the controller is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavi
