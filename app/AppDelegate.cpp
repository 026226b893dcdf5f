#include "app/AppDelegate.h"

#include <glib-unix.h>
#include <unistd.h>

#include <filesystem>

#include "BuildConfig.h"
#include "app/ActivationRule.h"
#include "base/AppInfo.h"
#include "base/Edition.h"
#include "base/MainLoopScheduler.h"
#include "base/SupportPaths.h"
#include "base/X11Displays.h"
#include "capsule/CapsuleControls.h"
#include "capsule/OverlayController.h"
#include "capsule/OverlayPanel.h"
#include "capsule/OverlayTimers.h"
#include "capsule/SkinBridge.h"
#include "control/ControlWindow.h"
#include "music/GstFileSource.h"
#include "music/MusicSourceHub.h"
#include "music/MusicTicker.h"
#include "music/PlaylistController.h"
#include "music/PlaylistInput.h"
#include "music/SoupTitleFetcher.h"
#include "music/YouTubeLoginWindow.h"
#include "music/YouTubePlayerFactory.h"
#include "outputs/AwakeSink.h"
#include "outputs/Diag.h"
#include "outputs/LinuxAwakeService.h"
#include "outputs/LogSink.h"
#include "outputs/SystemChimePlayer.h"
#include "platform/ActiveWindowWatcher.h"
#include "platform/ClockChangeWatcher.h"
#include "platform/IconFolder.h"
#include "platform/MainProcessGraphics.h"
#include "platform/SingleInstance.h"
#include "platform/SleepWatcher.h"
#include "platform/WindowAccels.h"
#include "remote/IfAddrsNetworkAddresses.h"
#include "remote/PartsDesk.h"
#include "remote/PhoneRemote.h"
#include "remote/RemoteBus.h"
#include "remote/RemotePages.h"
#include "remote/SoupRemoteServer.h"
#include "shortcuts/DesktopSession.h"
#include "shortcuts/GSettingsCustomShortcuts.h"
#include "shortcuts/GioSessionProbe.h"
#include "shortcuts/PortalHotKeyService.h"
#include "shortcuts/ShortcutSetup.h"
#include "shortcuts/X11HotKeyService.h"
#include "timer/CallbackSink.h"
#include "timer/TickTimer.h"
#include "timer/Timescale.h"
#include "tray/AppIndicatorStatusItem.h"
#include "web/TaviWebView.h"

namespace tavi {

namespace {
std::string applicationId() {
  return AppInfo::main().bundleIdentifier().value_or(build::krBundleId);
}

// The command that starts this edition again: the name we were started by, beside our binary.
std::string programPath(const std::string& program) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) return program;
  return (exe.parent_path() / program).string();
}

// Every window of ours carries the edition's icon, which task bars and window switchers show.
void useEditionIcon() {
  if (const auto folder = AppInfo::main().iconFolder()) addIconFolder(*folder);
  const std::string id = applicationId();
  if (!gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), id.c_str())) {
    Diag::log("창 아이콘 없음 " + id);
    return;
  }
  gtk_window_set_default_icon_name(id.c_str());
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}
}  // namespace

AppDelegate::AppDelegate(std::vector<std::string> links, std::string program)
    : launchLinks_(std::move(links)), program_(std::move(program)), settings_(settingsFile()) {
  gdk_set_allowed_backends("x11");  // global positioning, keep-above and key grabs need X11
  app_ = GObjectPtr<GtkApplication>::adopt(
      gtk_application_new(applicationId().c_str(), G_APPLICATION_HANDLES_OPEN));
  connections_.push_back(connectSignal(app_.get(), "startup", [this](GApplication*) { launch(); }));
  connections_.push_back(connectSignal(app_.get(), "activate", [this](GApplication*) { reopened(); }));
  connections_.push_back(connectSignal(
      app_.get(), "open", [this](GApplication*, GFile** files, int count, const char*) {
        for (int i = 0; i < count; ++i) {
          char* uri = g_file_get_uri(files[i]);
          // Escaped by the launcher that forwarded it.
          if (uri) inbox_.receive(uri);
          g_free(uri);
        }
      }));
  // The folder resumes where it stopped.
  connections_.push_back(connectSignal(app_.get(), "shutdown", [this](GApplication*) {
    if (files_) files_->savePosition();
  }));
  inbox_.onRan = [this](const std::string&) {
    lastURLAt_ = wallClockNow();
    // A slide link must leave the keyboard with the presentation program.
    if (activeWindow_ && activeWindow_->ownWindowActive()) activeWindow_->activateLastOther();
  };
}

AppDelegate::~AppDelegate() {
  // The sinks and the faces lean on parts that are destroyed before the engine.
  if (engine_) engine_->setSinks({});
  control_.reset();
  tray_.reset();
  // No call, request or redraw may reach the remote while it goes.
  remoteBus_.reset();
  if (faces_ && remoteFace_) faces_->leave(remoteFace_);
  if (remoteServer_) remoteServer_->stop();
  remote_.reset();
  tick_.reset();
  musicTicker_.reset();
}

int AppDelegate::run() {
  for (const auto& link : launchLinks_) inbox_.receive(link);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app_.get()), nullptr, &error)) {
    g_printerr("Cannot start: %s\n", error ? error->message : "no session bus name");
    g_clear_error(&error);
    return 1;
  }
  if (g_application_get_is_remote(G_APPLICATION(app_.get())))
    return forwardToRunningInstance() ? 0 : 1;
  // GLib ends the process when the session bus goes; a practice under way outlives it.
  g_dbus_connection_set_exit_on_close(g_application_get_dbus_connection(G_APPLICATION(app_.get())), FALSE);
  for (int signal : {SIGTERM, SIGINT})
    g_unix_signal_add(signal, +[](gpointer app) -> gboolean {
      g_application_quit(G_APPLICATION(app));
      return G_SOURCE_REMOVE;
    }, app_.get());
  return g_application_run(G_APPLICATION(app_.get()), 0, nullptr);
}

// Another instance took the name between the launcher's check and ours.
bool AppDelegate::forwardToRunningInstance() {
  SingleInstance instance(applicationId());
  if (auto pid = instance.runningInstancePid())
    Diag::log("이미 켜져 있음 pid " + std::to_string(*pid) + " → 그쪽을 열고 끔");
  return instance.forward(launchLinks_);
}

void AppDelegate::launch() {
  Diag::log("시작 pid " + std::to_string(getpid()));
  mainProcessGraphics::settle();
  g_application_hold(G_APPLICATION(app_.get()));  // lives in the background, with or without windows
  installWindowAccels(app_.get());
  useEditionIcon();

  factor_ = clockFactor(g_getenv("TAVI_TIMESCALE"));
  clock_ = makeClock(factor_);
  engine_ = std::make_unique<TimerEngine>(clock_);
  makeCapsule();
  makeMusic();

  chimePlayer_ = std::make_shared<SystemChimePlayer>();
  chime_ = std::make_shared<ChimeSink>(chimePlayer_, settings_);
  capsule_ = std::make_shared<CapsuleControls>(*engine_, playlist_);
  capsule_->display = skin_;
  overlay_->onAction = [this](std::string name) { capsule_->performNamed(name); };
  overlay_->onVolume = [this](int volume) { capsule_->setVolume(volume); };
  playlist_->onVolume = [this](int volume) {
    skin_->setVolume(volume);
    refreshFaces();
  };
  skin_->setVolume(playlist_->baseVolume());
  engine_->setSinks({
      skin_,
      std::make_shared<AwakeSink>(std::make_shared<LinuxAwakeService>(app_.get())),
      std::make_shared<LogSink>(supportDirectory()),
      playlist_,
      chime_,
      capsule_,
      // A practice wakes the resting tick; phones follow every change.
      std::make_shared<CallbackSink>([this](const Snapshot&, const std::optional<Cue>&) {
        if (tick_) tick_->wake();
        if (remote_) remote_->changed();
      }),
  });
  ytLogin_->onChange = [this](bool) { refreshFaces(); };
  playlist_->onStatus = [this](const std::string&) { refreshFaces(); };
  ytLogin_->refresh();
  musicTicker_ = std::make_unique<MusicTicker>(*scheduler_, playlist_);

  makeShortcuts();

  tick_ = std::make_unique<TickTimer>(
      *scheduler_, clock_, factor_,
      [this] {
        engine_->tick();
        // Whatever else the menu shows (settings changed in the window, music) is caught up here;
        // it is rebuilt only when something changed.
        if (tray_) tray_->refresh();
        if (overlayTimers_) overlayTimers_->secondPassed();
      },
      // With nothing shown, no music and the window closed there is nothing to count or catch up.
      [this] {
        return engine_->snap().phase != Phase::hidden || (control_ && control_->isOpen()) ||
               playlist_->needsUpdate();
      });

  observeSystem();
  makeRemote();
  makeFaces();
  remote_->restore();
  // Opened at launch unless the launch carried links (a slide link started us).
  if (!inbox_.hasWaiting()) control_->show();
  inbox_.launchFinished(*engine_);
}

// The shortcuts by the way this session allows: the desktop's portal in a Wayland session that
// offers it, key grabs otherwise; in a GNOME Wayland session GNOME's own settings may carry them
// once the teacher agrees.
void AppDelegate::makeShortcuts() {
  GioSessionProbe probe;
  const DesktopSession session = DesktopSession::detect(probe);
  Diag::log(session.diagLine());
  if (session.gnomeCustomShortcuts) customShortcuts_ = std::make_unique<GSettingsCustomShortcuts>();
  shortcutSetup_ = std::make_unique<ShortcutSetup>(session, customShortcuts_.get(), programPath(program_));
  shortcutSetup_->onChange = [this] { refreshFaces(); };

  if (session.shortcuts() == DesktopSession::Shortcuts::portal) {
    std::vector<PortalHotKeyService::Shortcut> table;
    for (int id = 0; id < static_cast<int>(HotKeys::bindings.size()); ++id)
      table.push_back({HotKeys::description(id),
                       PortalHotKeyService::portalTrigger(HotKeys::keyName(id), HotKeys::bindings[id].shift)});
    hotKeyService_ = std::make_unique<PortalHotKeyService>(std::move(table), applicationId());
  } else {
    hotKeyService_ = std::make_unique<X11HotKeyService>();
  }
  hotKeys_ = std::make_unique<HotKeys>(*hotKeyService_, [this](const Command& c) { engine_->handle(c); });
  if (!hotKeys_->failed().empty()) Diag::log("등록 안 된 키: " + joined(hotKeys_->failed()));
  // The portal answers later, and again when the teacher changes a trigger in the desktop's settings.
  hotKeys_->onChange = [this] {
    std::vector<std::string> names;
    for (int id = 0; id < static_cast<int>(HotKeys::bindings.size()); ++id) names.push_back(hotKeys_->name(id));
    Diag::log("단축키 " + joined(names) +
              (hotKeys_->failed().empty() ? "" : " / 등록 안 된 키: " + joined(hotKeys_->failed())));
    refreshFaces();
  };
}

// The phone remote over the timer and its music, its switch on the bus for the command line.
void AppDelegate::makeRemote() {
  remoteServer_ = std::make_unique<SoupRemoteServer>();
  networkAddresses_ = std::make_unique<IfAddrsNetworkAddresses>();
  remoteDesk_ = std::make_unique<PartsDesk>(*engine_, *playlist_);
  const auto pages =
      RemotePages::load(AppInfo::main().directory() / "Skin" / "remote", Edition::current().isGlobal() ? "en" : "ko");
  remote_ = std::make_unique<PhoneRemote>(*remoteDesk_, *remoteServer_, *networkAddresses_, settings_, pages);
  remote_->onChange = [this] { refreshFaces(); };
  // What the engine does not publish (the music, its title) reaches phones with the faces.
  remoteFace_ = faces_->join([this] { remote_->changed(); });
  remoteBus_ = std::make_unique<RemoteBus>(g_application_get_dbus_connection(G_APPLICATION(app_.get())),
                                           applicationId(), *remote_);
}

// The tray menu and the control window; they exist from here to the end of the process.
void AppDelegate::makeFaces() {
  tray_ = std::make_unique<AppIndicatorStatusItem>(parts());
  control_ = std::make_unique<ControlWindow>(parts(), app_.get());
  hotKeys_->onOpenWindow = [this] { showControl(); };
  displays_->onChange = [this, place = std::move(displays_->onChange)] {
    if (place) place();
    refreshFaces();
  };
}

AppParts AppDelegate::parts() {
  return {*engine_, *displays_,    *overlay_, *skin_,          *capsule_, *playlist_, *musicHub_, *ytPlayer_, *ytLogin_,
          *chime_,  *chimePlayer_, *hotKeys_, *shortcutSetup_, *remote_,  settings_,  *this,      *faces_};
}

void AppDelegate::refreshFaces() {
  faces_->mark();
  if (tick_) tick_->wake();
}

// The program was started again without a link while it runs.
void AppDelegate::reopened() {
  if (std::exchange(firstActivation_, false)) return;
  showControl();
}

void AppDelegate::ownWindowActivated() {
  if (!inbox_.launched()) return;
  scheduler_->after(ActivationRule::delay, [this] {
    const ActivationRule::Facts facts{.now = wallClockNow(),
                                      .lastURLAt = lastURLAt_,
                                      .stillActive = activeWindow_->ownWindowActive(),
                                      .controlOpen = control_ && control_->isOpen(),
                                      .signInOpen = ytLogin_->isOpen()};
    if (ActivationRule::opensControl(facts)) showControl();
  });
}

void AppDelegate::showControl() {
  if (control_) control_->show();
  if (tick_) tick_->wake();
}

void AppDelegate::quit() { g_application_quit(G_APPLICATION(app_.get())); }

void AppDelegate::popUpMenu() {
  if (tray_ && control_) tray_->popUpMenu(control_->view());
}

std::optional<std::string> AppDelegate::applyPlaylistInput(const std::string& text) {
  return tavi::applyPlaylistInput(text, playlist_, *titles_, [this] { refreshFaces(); });
}

void AppDelegate::returnFocus() {
  if (activeWindow_) activeWindow_->activateLastOther();
}

void AppDelegate::openURI(const std::string& uri) {
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
    Diag::log("링크 못 엶 " + std::string(error ? error->message : ""));
}

void AppDelegate::openLink(const std::string& link) { inbox_.receive(link); }

// The skin page in its web view, and the floating panel that carries it.
void AppDelegate::makeCapsule() {
  const auto skinRoot = AppInfo::main().directory() / "Skin";
  const auto page = skinRoot / "skins" / settings_.string("skin").value_or("v7") / "index.html";
  // In the persistent store with YouTube's pages, so that one network process serves them all; the
  // control window's page joins its web process.
  skinView_ = std::make_unique<TaviWebView>(
      TaviWebView::Options{.transparent = true, .lightweight = true, .sharedProcess = true});
  skin_ = std::make_shared<SkinBridge>(*skinView_, settings_);
  skinView_->onMessage = [this](const nlohmann::json& body) { skin_->handleMessage(body); };
  skinView_->onTerminated = [this] { skin_->webProcessTerminated(); };
  if (!skinView_->loadFile(page, skinRoot)) Diag::log("캡슐 화면 없음 " + page.string());

  displays_ = std::make_unique<X11Displays>();
  panel_ = std::make_unique<OverlayPanel>(skinView_->widget());
  overlay_ = std::make_unique<OverlayController>(*skin_, *panel_, *displays_, settings_);
  overlayTimers_ = std::make_unique<OverlayTimers>(*overlay_);
  skinView_->customMenu = [this] { return std::optional(overlay_->capsuleMenu()); };
}

// The two music back ends behind the source switch, and the controller that plays them with the
// practice.
void AppDelegate::makeMusic() {
  scheduler_ = std::make_shared<MainLoopScheduler>();
  faces_ = std::make_unique<StaleFaces>(*scheduler_);
  ytPlayer_ = makeYouTubePlayer(settings_, *scheduler_, *displays_);
  files_ = makeFileSource(settings_, scheduler_);
  musicHub_ = MusicSourceHub::create(ytPlayer_, files_, settings_);
  playlist_ = PlaylistController::create(clock_, musicHub_, settings_);
  playlist_->display = skin_;
  musicHub_->onNotice = [this](const std::string& text) { skin_->song(text); };
  titles_ = std::make_unique<SoupTitleFetcher>();
  musicHub_->attach(playlist_, [this](const std::string& id, PlaylistController::TitleDone done) {
    titles_->fetchYouTubeVideoTitle(id, std::move(done));
  });
  ytLogin_ = YouTubeLoginWindow::create(*scheduler_, app_.get());
}

void AppDelegate::observeSystem() {
  sleepWatcher_ = std::make_unique<SleepWatcher>();
  sleepWatcher_->onWake = [this] {
    Diag::log("잠에서 깨어남 → 타이머 다시 맞춤");
    engine_->resync();
    tick_->realign();
  };
  clockWatcher_ = std::make_unique<ClockChangeWatcher>();
  clockWatcher_->onChange = [this] {
    Diag::log("시스템 시계 바뀜 → 타이머 다시 맞춤");
    engine_->resync();
    tick_->realign();
  };
  activeWindow_ = std::make_unique<ActiveWindowWatcher>();
  activeWindow_->onOwnActivated = [this] { ownWindowActivated(); };
}

}  // namespace tavi

extern "C" __attribute__((visibility("default"))) int taviDesktopMain(const char* program, int linkCount,
                                                                      const char* const* links) {
  using namespace tavi;
  AppInfo::setMain(AppInfo::fromDirectory(AppInfo::installedDirectory(program)));
  AppDelegate delegate(std::vector<std::string>(links, links + linkCount), program);
  return delegate.run();
}
