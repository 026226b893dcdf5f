#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/JsonSettingsStore.h"
#include "faces/AppParts.h"
#include "faces/AppShell.h"
#include "faces/StaleFaces.h"
#include "links/URLInbox.h"
#include "outputs/ChimeSink.h"
#include "platform/GObjectPtr.h"
#include "platform/Signal.h"
#include "shortcuts/HotKeys.h"
#include "timer/TimerEngine.h"

namespace tavi {

class ActiveWindowWatcher;
class AppIndicatorStatusItem;
class ControlWindow;
class CapsuleControls;
class ClockChangeWatcher;
class FileSource;
class MainLoopScheduler;
class MusicSourceHub;
class MusicTicker;
class PlaylistController;
class SoupTitleFetcher;
class YouTubeLoginWindow;
class YouTubePlayerWindow;
class OverlayController;
class OverlayPanel;
class OverlayTimers;
class SkinBridge;
class TaviWebView;
class X11Displays;
class SleepWatcher;
class SystemChimePlayer;
class TickTimer;
class CustomShortcuts;
class HotKeyService;
class ShortcutSetup;
class IfAddrsNetworkAddresses;
class PartsDesk;
class PhoneRemote;
class RemoteBus;
class SoupRemoteServer;

// The application's controller: one instance per session, builds every part at launch,
// wires them to one another and feeds the engine from links, shortcuts and the clock. It owns the
// two faces, the tray menu and the control window, and does for them what only it can.
class AppDelegate final : public AppShell {
 public:
  // `program`: the name we were started by, which picks the edition.
  AppDelegate(std::vector<std::string> links, std::string program);
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  int run();

  void showControl() override;
  void quit() override;
  void popUpMenu() override;
  std::optional<std::string> applyPlaylistInput(const std::string& text) override;
  void returnFocus() override;
  void openURI(const std::string& uri) override;
  void openLink(const std::string& link) override;

 private:
  void launch();
  void makeCapsule();
  void makeMusic();
  void observeSystem();
  void makeShortcuts();
  void makeRemote();
  void makeFaces();
  AppParts parts();
  // The tray and the control window show the state again, once, on the next turn.
  void refreshFaces();
  void reopened();
  void ownWindowActivated();
  bool forwardToRunningInstance();

  std::vector<std::string> launchLinks_;
  std::string program_;
  GObjectPtr<GtkApplication> app_;
  std::vector<SignalConnection> connections_;

  JsonSettingsStore settings_;
  std::shared_ptr<Clock> clock_;
  double factor_ = 1;
  std::unique_ptr<TimerEngine> engine_;
  std::unique_ptr<TaviWebView> skinView_;
  std::shared_ptr<SkinBridge> skin_;
  std::unique_ptr<X11Displays> displays_;
  std::unique_ptr<OverlayPanel> panel_;
  std::unique_ptr<OverlayController> overlay_;
  std::unique_ptr<OverlayTimers> overlayTimers_;
  std::shared_ptr<MainLoopScheduler> scheduler_;
  std::unique_ptr<StaleFaces> faces_;
  std::shared_ptr<YouTubePlayerWindow> ytPlayer_;
  std::shared_ptr<FileSource> files_;
  std::shared_ptr<MusicSourceHub> musicHub_;
  std::shared_ptr<PlaylistController> playlist_;
  std::unique_ptr<SoupTitleFetcher> titles_;
  std::shared_ptr<YouTubeLoginWindow> ytLogin_;
  std::unique_ptr<MusicTicker> musicTicker_;
  std::shared_ptr<CapsuleControls> capsule_;
  std::shared_ptr<SystemChimePlayer> chimePlayer_;
  std::shared_ptr<ChimeSink> chime_;
  std::unique_ptr<CustomShortcuts> customShortcuts_;
  std::unique_ptr<ShortcutSetup> shortcutSetup_;
  std::unique_ptr<HotKeyService> hotKeyService_;
  std::unique_ptr<HotKeys> hotKeys_;
  std::unique_ptr<TickTimer> tick_;
  std::unique_ptr<SleepWatcher> sleepWatcher_;
  std::unique_ptr<ClockChangeWatcher> clockWatcher_;
  std::unique_ptr<ActiveWindowWatcher> activeWindow_;
  std::unique_ptr<AppIndicatorStatusItem> tray_;
  std::unique_ptr<ControlWindow> control_;
  // The remote is made before the faces that show it and ends before the parts it reads.
  std::unique_ptr<SoupRemoteServer> remoteServer_;
  std::unique_ptr<IfAddrsNetworkAddresses> networkAddresses_;
  std::unique_ptr<PartsDesk> remoteDesk_;
  std::unique_ptr<PhoneRemote> remote_;
  std::unique_ptr<RemoteBus> remoteBus_;
  StaleFaces::FaceID remoteFace_ = 0;
  URLInbox inbox_;
  std::optional<Date> lastURLAt_;
  // g_application_run activates the first instance once by itself; later activations are reopens.
  bool firstActivation_ = true;
};

}  // namespace tavi
