#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "base/JsonSettingsStore.h"
#include "faces/AppParts.h"
#include "remote/PartsDesk.h"
#include "remote/PhoneRemote.h"
#include "shortcuts/HotKeys.h"
#include "shortcuts/ShortcutSetup.h"
#include "tests/support/FakeChimePlayer.h"
#include "tests/support/FakeCustomShortcuts.h"
#include "tests/support/FakeDisplays.h"
#include "tests/support/FakeHotKeyService.h"
#include "tests/support/FakeMusicPlayers.h"
#include "tests/support/FakeNetworkAddresses.h"
#include "tests/support/FakeOverlayWindow.h"
#include "tests/support/FakePage.h"
#include "tests/support/FakePlayerPanel.h"
#include "tests/support/FakeRemoteServer.h"
#include "tests/support/FakeScheduler.h"
#include "timer/Clock.h"

namespace tavi::test {

// The sign-in window: the test sets its state.
class FakeSignIn final : public SignInWindow {
 public:
  void refresh() override {
    ++refreshes;
    if (onRefresh) onRefresh();
  }
  void show() override {
    ++shows;
    open = true;
  }
  bool isOpen() const override { return open; }
  std::optional<bool> loggedIn() const override { return signedIn; }
  std::string statusText() const override { return status; }

  std::optional<bool> signedIn;
  std::string status = "YouTube: checking";
  bool open = false;
  int refreshes = 0;
  int shows = 0;
  // A check that answers at once.
  std::function<void()> onRefresh;
};

// The application's own operations, recorded.
class FakeShell final : public AppShell {
 public:
  void showControl() override { calls.push_back("showControl"); }
  void quit() override { calls.push_back("quit"); }
  void popUpMenu() override { calls.push_back("popUpMenu"); }
  std::optional<std::string> applyPlaylistInput(const std::string& text) override {
    calls.push_back("applyPlaylistInput " + text);
    return playlistError;
  }
  void returnFocus() override { calls.push_back("returnFocus"); }
  void openURI(const std::string& uri) override { calls.push_back("openURI " + uri); }
  void openLink(const std::string& link) override { calls.push_back("openLink " + link); }

  std::vector<std::string> calls;
  // What applyPlaylistInput answers.
  std::optional<std::string> playlistError;
};

inline DisplayInfo rigDisplay(const std::string& key, const std::string& name, Rect frame, bool builtIn) {
  return {key, name, frame, {frame.x, frame.y + 30, frame.width, frame.height - 30}, builtIn, builtIn};
}

// Every part the faces reach, made as the launch makes them (the real timer engine, capsule
// logic, music controller, source switch, YouTube player logic, end sound and shortcuts) over fakes
// of the platform: a laptop screen and a projector, pages that record scripts, a folder source
// and a fixed clock at 2026-01-01 14:00:00 UTC.
struct AppRig {
  static constexpr Date t0 = 1767276000;

  AppRig() : AppRig(std::vector{rigDisplay("LAPTOP", "Built-in Display", {0, 0, 1440, 900}, true),
                                rigDisplay("PROJECTOR", "EPSON PJ", {1440, 0, 1920, 1080}, false)}) {}
  explicit AppRig(std::vector<DisplayInfo> screens) {
    displays.list = std::move(screens);
    // A laptop on a home Wi-Fi.
    networkAddresses.list = {"192.168.0.23", "fd12:3456:789a::1"};
    overlay = std::make_unique<OverlayController>(skin, overlayWindow, displays, settings);
  }

  JsonSettingsStore settings;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(t0);
  TimerEngine engine{clock};
  FakeDisplays displays;
  FakePage skinPage;
  std::shared_ptr<SkinBridge> skinShared = std::make_shared<SkinBridge>(skinPage, settings);
  SkinBridge& skin = *skinShared;
  FakeOverlayWindow overlayWindow;
  std::unique_ptr<OverlayController> overlay;
  FakeScheduler scheduler;
  // Redraws the faces when the test runs the scheduler's pending tasks.
  StaleFaces faces{scheduler};
  FakePage* playerPage = new FakePage;
  FakePlayerPanel* playerPanel = new FakePlayerPanel;
  std::shared_ptr<YouTubePlayerWindow> ytPlayer = YouTubePlayerWindow::create(
      std::unique_ptr<FakePage>(playerPage), std::unique_ptr<FakePlayerPanel>(playerPanel), displays, scheduler,
      settings, {"http://127.0.0.1:9/iframe_api", "http://127.0.0.1:9", "http://127.0.0.1:9/"});
  std::shared_ptr<FakeFolder> folder = std::make_shared<FakeFolder>();
  std::shared_ptr<MusicSourceHub> musicHub = MusicSourceHub::create(ytPlayer, folder, settings);
  std::shared_ptr<PlaylistController> playlist = PlaylistController::create(clock, musicHub, settings);
  std::shared_ptr<CapsuleControls> capsule = std::make_shared<CapsuleControls>(engine, playlist);
  std::shared_ptr<FakeChimePlayer> chimePlayer = std::make_shared<FakeChimePlayer>();
  std::shared_ptr<ChimeSink> chime = std::make_shared<ChimeSink>(chimePlayer, settings);
  FakeHotKeyService hotKeyService;
  std::optional<HotKeys> hotKeys{std::in_place, hotKeyService, [this](const Command& c) { engine.handle(c); }};
  FakeSignIn login;
  FakeShell shell;
  FakeCustomShortcuts customShortcuts;
  static constexpr const char* program = "/opt/tavi/bin/daveviduz";
  // An X11 session unless a test says otherwise.
  std::optional<ShortcutSetup> shortcutSetup{std::in_place, DesktopSession{}, &customShortcuts, program};

  FakeRemoteServer remoteServer;
  FakeNetworkAddresses networkAddresses;
  PartsDesk remoteDesk{engine, *playlist};
  // Off until a test turns it on.
  PhoneRemote remote{remoteDesk, remoteServer, networkAddresses, settings, RemotePages{}};

  // The shortcuts' situation in another kind of session.
  void useSession(DesktopSession session) { shortcutSetup.emplace(std::move(session), &customShortcuts, program); }

  // Registers the shortcuts again while another program holds these (code, shift) combinations.
  void takeKeys(std::set<std::pair<int, bool>> taken) {
    hotKeys.reset();
    hotKeyService.taken = std::move(taken);
    hotKeys.emplace(hotKeyService, [this](const Command& c) { engine.handle(c); });
  }

  AppParts parts() { return parts(faces); }
  // The same parts with the faces redrawn by another scheduler (the main loop's, under the desktop).
  AppParts parts(StaleFaces& redrawn) {
    return {engine, displays,     *overlay, skin,           *capsule, *playlist, *musicHub, *ytPlayer, login,
            *chime, *chimePlayer, *hotKeys, *shortcutSetup, remote,   settings,  shell,     redrawn};
  }
};

}  // namespace tavi::test
