/*
 * Describes the status menu as a list of plain lines, with no widgets, and carries out what is
 * chosen from it. lines() reads the current state through `parts_` on each call, so two results
 * can be compared to see whether the menu is out of date. Lines that act hold a lambda calling one
 * of the short methods at the end, which pass the request on to the engine, overlay, playlist or
 * another part. Those lambdas capture `this`, so the StatusMenu must outlive every list whose
 * actions may still run.
 */
#include "tray/StatusMenu.h"

#include <utility>

#include "base/Edition.h"
#include "base/SettingsCatalogue.h"
#include "timer/ClockText.h"

namespace tavi {

namespace {

using Mark = StatusMenuLine::Mark;

// A title in both languages, settled by loc() when the line is built. These are views, so they
// must point at text that outlives them, such as the literals in lines().
struct Choice {
  std::string_view kr;
  std::string_view en;
};

// Sub-choices listed under an informational heading are indented by three spaces.
std::string indented(std::string label) { return "   " + std::move(label); }

// Adds the choices of a text setting under its heading, `current` marked; choosing one hands its
// raw value to `choose`.
void addRadioLines(std::vector<StatusMenuLine>& lines, const Setting& setting, std::string_view current,
                   const std::function<void(std::string_view)>& choose) {
  for (const SettingChoice& choice : setting.choices) {
    // The action runs long after this function has returned, so it owns copies of both `raw` and
    // `choose`; the callers pass `choose` as a temporary made from a lambda. The view handed to
    // `choose` is good only during that call.
    const std::string raw = choice.value.get<std::string>();
    lines.push_back(StatusMenuLine::choice(indented(choice.text()), Mark::radio, raw == current,
                                           [choose, raw] { choose(raw); }));
  }
}

}  // namespace

// Without a calendar, each status line asks for the current one afresh; a given calendar fixes how
// the end time is written.
StatusMenu::StatusMenu(AppParts parts, std::optional<Calendar> calendar)
    : parts_(parts), calendar_(std::move(calendar)) {}

std::string StatusMenu::statusLine() const {
  const Snapshot& snap = parts_.engine.snap();
  // Empty when the snapshot has no end, so the text below can be joined without another check.
  const std::string end = snap.end ? formatClockDisplay(*snap.end, calendar_.value_or(Calendar::current())) : "";
  switch (snap.phase) {
    case Phase::hidden:
      return loc("실습 없음", "No timer");
    case Phase::run: {
      const std::string n = std::to_string(snap.remain);
      return Edition::current().isGlobal() ? "Until " + end + ", " + n + " min left" : end + "까지, " + n + "분 남음";
    }
    case Phase::end:
      return Edition::current().isGlobal() ? "Ended " + end : end + " 끝";
  }
  // Reached only by a phase that none of the cases names; the line is then blank.
  return {};
}

// `showing` is true when the result will be put on screen and false when it is only compared with
// an earlier one. It is passed to the playlist lines and changes nothing else here.
std::vector<StatusMenuLine> StatusMenu::lines(bool showing) {
  const std::string appName = Edition::current().appName();
  std::vector<StatusMenuLine> menu;
  menu.push_back(StatusMenuLine::info(statusLine()));
  menu.push_back(StatusMenuLine::separatorLine());
  const std::pair<Choice, int> starts[] = {
      {{"1분 시험 실습", "1-min test"}, 1},
      {{"10분 실습 시작", "Start 10 min"}, 10},
      {{"20분 실습 시작", "Start 20 min"}, 20},
      {{"30분 실습 시작", "Start 30 min"}, 30},
  };
  // The number doubles as the minutes to run, except that startFromMenu() takes 1 as the test.
  // Each action copies it, as `starts` is gone by the time a line is chosen.
  for (const auto& [title, tag] : starts)
    menu.push_back(StatusMenuLine::item(loc(title.kr, title.en), [this, minutes = tag] { startFromMenu(minutes); }));
  if (parts_.capsule.mini())
    menu.push_back(StatusMenuLine::item(loc("타이머 원래 크기로", "Restore timer size"), [this] { showCapsule(); }));
  // Names are looked up by position: 0 to 2 are listed after the plus, 3 to 5 after the minus, 6
  // stands beside ending the timer and 7 beside opening the window. A change in the order of the
  // hot keys must be followed here, or the menu shows the wrong keys.
  const HotKeys& keys = parts_.hotKeys;
  auto endLine = StatusMenuLine::item(loc("이번 실습 끝내기 (", "End timer (") + keys.name(6) + ")", [this] { finish(); });
  // Still enabled in the end phase, so a timer that has run out can be cleared from the menu too.
  endLine.enabled = parts_.engine.snap().phase != Phase::hidden;
  menu.push_back(std::move(endLine));
  menu.push_back(StatusMenuLine::separatorLine());

  menu.push_back(StatusMenuLine::menu(loc("띄울 화면", "Display"), displayLines()));
  menu.push_back(StatusMenuLine::menu(loc("크기", "Size"), sizeLines()));
  menu.push_back(
      StatusMenuLine::item(loc("자리 처음으로 (오른쪽 위)", "Reset position (top right)"), [this] { resetPos(); }));
  menu.push_back(StatusMenuLine::separatorLine());

  menu.push_back(StatusMenuLine::menu(loc("실습 플리", "Playlist"), playlistLines(showing)));
  menu.push_back(StatusMenuLine::choice(loc("휴대폰 리모컨", "Phone remote"), Mark::check, parts_.remote.on(),
                                        [this] { toggleRemote(); }));
  menu.push_back(StatusMenuLine::separatorLine());

  // Three spaces between the groups; the minus is the sign U+2212. The names are the ones a
  // desktop assigned, where it did.
  const std::string keyLine = "+ " + keys.name(0) + " " + keys.name(1) + " " + keys.name(2) + "   − " + keys.name(3) +
                              " " + keys.name(4) + " " + keys.name(5) + "   ";
  menu.push_back(StatusMenuLine::info(keyLine + loc("창 ", "Window ") + keys.name(7)));
  if (const auto& failed = keys.failed(); !failed.empty()) {
    std::string names;
    // The comma goes before each name but the first: F1 and F2 would give "F1, F2".
    for (const auto& name : failed) names += (names.empty() ? "" : ", ") + name;
    menu.push_back(StatusMenuLine::info(loc("등록 안 된 키: ", "Shortcuts not registered: ") + names));
  }
  shortcutLines(menu);
  menu.push_back(StatusMenuLine::separatorLine());

  menu.push_back(StatusMenuLine::item(
      loc("타비 타이머 창 열기 (", "Open " + appName + " window (") + keys.name(7) + ")", [this] { openControl(); }));
  menu.push_back({.title = loc("타이머 앱 끄기", "Quit " + appName), .key = "q", .action = [this] { quit(); }});
  return menu;
}

// What a Wayland session does to the shortcuts, and the set-up GNOME allows.
void StatusMenu::shortcutLines(std::vector<StatusMenuLine>& menu) {
  ShortcutSetup& setup = parts_.shortcutSetup;
  // Comes before the Wayland check: once the shortcuts are in GNOME's settings, the warning and
  // the offer to add them are left out, and only removal is offered.
  if (setup.isSetUp()) {
    menu.push_back(StatusMenuLine::info(loc("단축키는 GNOME 설정으로 동작해요", "Shortcuts run through GNOME's settings")));
    menu.push_back(StatusMenuLine::item(loc("GNOME 설정에서 단축키 빼기", "Remove the shortcuts from GNOME's settings"),
                                        [this] { removeShortcuts(); }));
    return;
  }
  if (!setup.session().grabIsDeaf()) return;
  menu.push_back(StatusMenuLine::info(loc("Wayland: 발표 프로그램 같은 Wayland 창이 키보드를 잡으면 단축키가 안 들려요",
                                          "Wayland: shortcuts go unheard while a Wayland program such as your slides "
                                          "has the keyboard")));
  // The warning above stands even where no set-up is possible; just the offer depends on this.
  if (setup.canSetUp())
    menu.push_back(StatusMenuLine::item(loc("단축키를 GNOME 설정에 넣기", "Add the shortcuts to GNOME's settings"),
                                        [this] { setUpShortcuts(); }));
}

std::vector<StatusMenuLine> StatusMenu::displayLines() {
  const auto& chosen = parts_.overlay.chosenScreenID();
  std::vector<StatusMenuLine> lines;
  lines.push_back(StatusMenuLine::choice(loc("자동 (외부 화면 먼저)", "Automatic (external display first)"),
                                         Mark::radio, !chosen.has_value(), [this] { chooseScreen(0); }));
  // Tags are positions counted from 1, as 0 means automatic. With two displays the lines carry 1
  // and 2, and chooseScreen() turns them back into an index.
  int tag = 0;
  for (const DisplayInfo& screen : parts_.displays.displays()) {
    ++tag;
    lines.push_back(
        StatusMenuLine::choice(screen.name, Mark::radio, chosen == screen.key, [this, tag] { chooseScreen(tag); }));
  }
  return lines;
}

std::vector<StatusMenuLine> StatusMenu::sizeLines() {
  const Setting& scale = SettingsCatalogue::capsuleScale();
  // The mark is decided by comparing addresses below, so `current` has to point into this same
  // `choices`; a copy of the setting would leave every size unmarked.
  const SettingChoice* current = scale.find(parts_.overlay.scale());
  std::vector<StatusMenuLine> lines;
  for (const SettingChoice& choice : scale.choices)
    lines.push_back(StatusMenuLine::choice(choice.text(), Mark::radio, current == &choice,
                                           [this, value = choice.value.get<double>()] { chooseScale(value); }));
  return lines;
}

std::vector<StatusMenuLine> StatusMenu::playlistLines(bool showing) {
  const PlaylistController& playlist = parts_.playlist;
  std::vector<StatusMenuLine> lines;
  lines.push_back(StatusMenuLine::info(playlist.status()));
  if (playlist.title()) lines.push_back(StatusMenuLine::info("♪ " + *playlist.title()));
  // Comes before the status text is read. A list built only for comparison skips it, so comparing
  // does not set off a refresh.
  if (showing) parts_.login.refresh();
  lines.push_back(StatusMenuLine::info(parts_.login.statusText()));
  lines.push_back(StatusMenuLine::item(loc("유튜브 로그인…", "YouTube sign-in…"), [this] { showLogin(); }));
  lines.push_back(StatusMenuLine::item(
      loc("플리 주소 바꾸기 (타비 타이머 창)", "Change playlist link (" + Edition::current().appName() + " window)"),
      [this] { openControl(); }));
  lines.push_back(
      StatusMenuLine::choice(loc("음악 켜기", "Music on"), Mark::check, playlist.enabled(), [this] { toggleMusic(); }));
  lines.push_back(StatusMenuLine::separatorLine());

  lines.push_back(StatusMenuLine::info(loc("음악 크기", "Music volume")));
  for (const SettingChoice& choice : SettingsCatalogue::musicVolume().choices) {
    const int volume = choice.value.get<int>();
    // Marked on an exact match, so a base volume that is none of the choices leaves the whole
    // group unmarked.
    lines.push_back(StatusMenuLine::choice(indented(choice.text()), Mark::radio, playlist.baseVolume() == volume,
                                           [this, volume] { chooseVolume(volume); }));
  }

  lines.push_back(StatusMenuLine::info(loc("플레이어 자리", "Player window")));
  addRadioLines(lines, SettingsCatalogue::playerPlacement(), rawValue(parts_.ytPlayer.placement()),
                [this](std::string_view raw) { choosePlacement(raw); });

  lines.push_back(StatusMenuLine::info(loc("끝 알림음", "End sound")));
  addRadioLines(lines, SettingsCatalogue::chime(), rawValue(parts_.chime.kind()),
                [this](std::string_view raw) { chooseChime(raw); });
  lines.push_back(StatusMenuLine::item(loc("   알림음 들어 보기", "   Preview end sound"), [this] { previewChime(); }));
  return lines;
}

void StatusMenu::startFromMenu(int tag) {
  // Tag 1 starts a test of 60 seconds; tag 20 starts a timer of 20 minutes without a label.
  if (tag == 1)
    parts_.engine.handle(command::StartTest{60});
  else
    parts_.engine.handle(command::Start{tag, std::nullopt});
}

void StatusMenu::finish() { parts_.engine.handle(command::Finish{}); }

void StatusMenu::showCapsule() { parts_.capsule.perform(CapsuleControls::Action::expand); }

void StatusMenu::chooseScreen(int tag) {
  if (tag == 0) {
    parts_.overlay.choose(std::nullopt);
    return;
  }
  // The screens may have changed since the menu was built.
  const auto screens = parts_.displays.displays();
  // Tag 2 takes screens[1]. A tag beyond a list that has since become shorter does nothing, and
  // the earlier choice stays.
  if (tag >= 1 && tag <= static_cast<int>(screens.size())) parts_.overlay.choose(screens[tag - 1].key);
}

// No value means the normal scale, 1.
void StatusMenu::chooseScale(std::optional<double> scale) { parts_.overlay.setScale(scale.value_or(1)); }

void StatusMenu::resetPos() { parts_.overlay.resetPosition(); }

void StatusMenu::showLogin() { parts_.login.show(); }

void StatusMenu::openControl() { parts_.shell.showControl(); }

// Flips the state as it is now, not the mark drawn when the menu was built.
void StatusMenu::toggleMusic() { parts_.playlist.setEnabled(!parts_.playlist.enabled()); }

// The window says why the remote could not listen, and shows the code to scan when it does.
void StatusMenu::toggleRemote() {
  const bool on = !parts_.remote.on();
  // setOn() stands first so that it runs in both directions. Turning on opens the window whether
  // or not it worked; turning off opens it only on failure.
  if (!parts_.remote.setOn(on) || on) parts_.shell.showControl();
}

void StatusMenu::chooseVolume(int volume) { parts_.playlist.userSetVolume(volume); }

void StatusMenu::choosePlacement(std::string_view raw) {
  // Text that names no placement is ignored and the current one kept; chooseChime() treats its own
  // text the same way.
  if (auto placement = placementFromRaw(raw)) parts_.ytPlayer.setPlacement(*placement);
}

void StatusMenu::chooseChime(std::string_view raw) {
  if (auto kind = chimeKindFromRaw(raw)) parts_.chime.setKind(*kind);
}

// Reads the kind when chosen, so the preview plays the sound set at that moment.
void StatusMenu::previewChime() { parts_.chimePlayer.play(parts_.chime.kind()); }

void StatusMenu::setUpShortcuts() { parts_.shortcutSetup.setUp(); }

void StatusMenu::removeShortcuts() { parts_.shortcutSetup.remove(); }

void StatusMenu::quit() { parts_.shell.quit(); }

}  // namespace tavi
