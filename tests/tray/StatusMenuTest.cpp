/*
 * Drives the tray's status menu over an AppRig and checks both what the menu shows and what its
 * lines do. A test changes the rig through its engine, overlay, playlist, displays or shortcut
 * services, asks the menu for a new list of lines, and compares them as short text or by their
 * fields. Lines are chosen by their title path, and the effect is read back from the rig. A list
 * holds the state at the moment it was built, so it must be built again after a change. Titles
 * have a Korean and an English form, and the edition decides which is expected.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Edition.h"
#include "tests/support/AppRig.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/Sessions.h"
#include "tests/support/StatusMenuText.h"
#include "tray/StatusMenu.h"

namespace tavi {
namespace {

using test::AppRig;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Not;

// Pins the menu's clock times to UTC, so expected texts such as "14:30" don't depend on the time
// zone of the machine.
const Calendar utc{"UTC"};

// For tables that hold both languages side by side. Single titles go through loc with the Korean
// text first.
bool global() { return Edition::current().isGlobal(); }

// In the text form "~" marks a disabled line, "(o)" and "( )" a radio choice, "[x]" and "[ ]" a
// switch, " >" a line with a submenu and "---" a separator. Lines of a submenu follow their
// parent, indented by two spaces.
std::vector<std::string> describe(const std::vector<StatusMenuLine>& lines) { return test::describeStatusMenu(lines); }

// The line reached by following titles through submenus, or null.
const StatusMenuLine* find(const std::vector<StatusMenuLine>& lines, const std::vector<std::string>& path) {
  // Points into the caller's vector, as does the result, so the caller must keep that vector alive
  // while it uses the line. An empty path gives null.
  const std::vector<StatusMenuLine>* level = &lines;
  const StatusMenuLine* found = nullptr;
  for (const std::string& title : path) {
    found = nullptr;
    // The first line with the title wins when several share it. Separators are passed over.
    for (const StatusMenuLine& line : *level)
      if (!found && !line.separator && line.title == title) found = &line;
    // Ends the search at the first title that is missing; going on would follow a null pointer
    // into the next submenu.
    if (!found) return nullptr;
    level = &found->submenu;
  }
  return found;
}

// The real parts and the menu over them.
struct MenuRig {
  std::vector<std::string> shown() { return describe(menu.lines()); }

  // The lines of a submenu, described.
  std::vector<std::string> submenu(const std::string& title) {
    // Kept in a local because find returns a pointer into it.
    const auto lines = menu.lines();
    const StatusMenuLine* line = find(lines, {title});
    // EXPECT and not ASSERT: a fatal assertion needs a function that returns void. A missing title
    // therefore records a failure and yields an empty list.
    EXPECT_NE(line, nullptr) << title;
    return line ? describe(line->submenu) : std::vector<std::string>{};
  }

  // Chooses the line as the user would, from a menu built now.
  void choose(const std::vector<std::string>& path) {
    // The list has to outlive the call to the line's action below.
    const auto lines = menu.lines();
    const StatusMenuLine* line = find(lines, path);
    // A failed ASSERT leaves only this method; the calling test goes on with its next statement.
    ASSERT_NE(line, nullptr) << path.back();
    // Only the presence of an action is checked, not whether the line is enabled.
    ASSERT_TRUE(line->action) << path.back();
    line->action();
  }

  // Starts a practice of `minutes` at 14:00 UTC and lets the clock run on by `elapsed` seconds.
  void practice(int minutes, double elapsed) {
    rig.engine.handle(command::Start{minutes, std::nullopt});
    rig.clock->advance(elapsed);
    // The tick comes after the clock has moved, so the engine works from the later time. For
    // example, practice(30, 1800) lands exactly on the end at 14:30.
    rig.engine.tick();
  }

  // Must stay above the menu: members are built in this order and destroyed in reverse, and the
  // menu is made from the rig's parts.
  AppRig rig;
  StatusMenu menu{rig.parts(), utc};
};

TEST(StatusMenuTest, ListsEveryLineInOrder) {
  MenuRig m;
  // Taken from the rig's playlist, so the expected lists don't fix the wording of the status.
  const std::string playlistStatus = "  ~" + m.rig.playlist->status();
  // The defaults of a fresh rig. In "  ( )    작게" two spaces are the submenu's indent and one
  // follows the mark; the other three belong to the title, so paths to such lines must start with
  // "   ".
  const std::vector<std::string> kr = {
      "~실습 없음",
      "---",
      "1분 시험 실습",
      "10분 실습 시작",
      "20분 실습 시작",
      "30분 실습 시작",
      "~이번 실습 끝내기 (Ctrl+Alt+X)",
      "---",
      "띄울 화면 >",
      "  (o) 자동 (외부 화면 먼저)",
      "  ( ) Built-in Display",
      "  ( ) EPSON PJ",
      "크기 >",
      "  ( ) 작게",
      "  (o) 보통",
      "  ( ) 크게",
      "  ( ) 아주 크게",
      "자리 처음으로 (오른쪽 위)",
      "---",
      "실습 플리 >",
      playlistStatus,
      "  ~YouTube: checking",
      "  유튜브 로그인…",
      "  플리 주소 바꾸기 (타비 타이머 창)",
      "  [x] 음악 켜기",
      "  ---",
      "  ~음악 크기",
      "  ( )    작게",
      "  (o)    보통",
      "  ( )    크게",
      "  ~플레이어 자리",
      "  (o)    최소화",
      "  ( )    노트북 구석",
      "  ~끝 알림음",
      "  ( )    ① Glass",
      "  ( )    ② Tink",
      "  (o)    ③ 두 음 차임",
      "     알림음 들어 보기",
      "[ ] 휴대폰 리모컨",
      "---",
      "~+ Ctrl+Alt+1 Ctrl+Alt+5 Ctrl+Alt+0   − Ctrl+Alt+Shift+1 Ctrl+Alt+Shift+5 Ctrl+Alt+Shift+0   창 Ctrl+Alt+M",
      "---",
      "타비 타이머 창 열기 (Ctrl+Alt+M)",
      "타이머 앱 끄기 ^q",
  };
  // The same lines in the same order as the Korean list. A line added to the menu has to be added
  // to both.
  const std::vector<std::string> en = {
      "~No timer",
      "---",
      "1-min test",
      "Start 10 min",
      "Start 20 min",
      "Start 30 min",
      "~End timer (Ctrl+Alt+X)",
      "---",
      "Display >",
      "  (o) Automatic (external display first)",
      "  ( ) Built-in Display",
      "  ( ) EPSON PJ",
      "Size >",
      "  ( ) Small",
      "  (o) Medium",
      "  ( ) Large",
      "  ( ) Extra large",
      "Reset position (top right)",
      "---",
      "Playlist >",
      playlistStatus,
      "  ~YouTube: checking",
      "  YouTube sign-in…",
      "  Change playlist link (Velmora window)",
      "  [x] Music on",
      "  ---",
      "  ~Music volume",
      "  ( )    Low",
      "  (o)    Medium",
      "  ( )    High",
      "  ~Player window",
      "  (o)    Minimized",
      "  ( )    Laptop corner",
      "  ~End sound",
      "  ( )    ① Glass",
      "  ( )    ② Tink",
      "  (o)    ③ Two-tone chime",
      "     Preview end sound",
      "[ ] Phone remote",
      "---",
      "~+ Ctrl+Alt+1 Ctrl+Alt+5 Ctrl+Alt+0   − Ctrl+Alt+Shift+1 Ctrl+Alt+Shift+5 Ctrl+Alt+Shift+0   Window Ctrl+Alt+M",
      "---",
      "Open Velmora window (Ctrl+Alt+M)",
      "Quit Velmora ^q",
  };
  // Order and count both matter here. A run compares the list of its own edition only, so a slip
  // in the other list goes unnoticed until that edition is run.
  EXPECT_THAT(m.shown(), ElementsAreArray(global() ? en : kr));
}

// The end item is enabled while a practice runs and after its time has run out, and disabled
// before any practice and once it has been finished.
TEST(StatusMenuTest, StatusLineAndEndItemFollowThePhase) {
  struct Case {
    const char* name;
    std::function<void(MenuRig&)> setup;
    // The English times follow it, "2:30 PM" against "14:30"; the Korean texts are the same for
    // both values.
    const char* hourCycle;
    const char* kr;
    const char* en;
    bool endEnabled;
  };
  // 14:00 plus 30 minutes gives the end at 14:30; 23 minutes in, 7 are left.
  const auto sevenLeft = [](MenuRig& t) { t.practice(30, 23 * 60); };
  const auto ended = [](MenuRig& t) { t.practice(30, 30 * 60); };
  const Case cases[] = {
      {"no practice", [](MenuRig&) {}, "24", "실습 없음", "No timer", false},
      {"finished",
       [](MenuRig& t) {
         // One minute into the practice, so it is the Finish command that brings back "No timer"
         // and not the time running out.
         t.practice(10, 60);
         t.rig.engine.handle(command::Finish{});
       },
       "24", "실습 없음", "No timer", false},
      {"running, 12 h", sevenLeft, "12", "14:30까지, 7분 남음", "Until 2:30 PM, 7 min left", true},
      {"running, 24 h", sevenLeft, "24", "14:30까지, 7분 남음", "Until 14:30, 7 min left", true},
      // Seconds count as a started minute.
      {"last seconds", [](MenuRig& t) { t.practice(10, 9 * 60 + 50); }, "24", "14:10까지, 1분 남음",
       "Until 14:10, 1 min left", true},
      {"ended, 24 h", ended, "24", "14:30 끝", "Ended 14:30", true},
      {"ended, 12 h", ended, "12", "14:30 끝", "Ended 2:30 PM", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the rig is made and destroyed after it, so the value holds for the whole life of
    // the menu in this case.
    test::ScopedEnv cycle("TAVI_TEST_HOUR_CYCLE", c.hourCycle);
    MenuRig m;
    c.setup(m);
    const auto lines = m.menu.lines();
    EXPECT_EQ(lines.front().title, global() ? c.en : c.kr);
    EXPECT_FALSE(lines.front().enabled);
    // A disabled line is still found, because find looks at titles alone.
    const StatusMenuLine* end = find(lines, {loc("이번 실습 끝내기 (Ctrl+Alt+X)", "End timer (Ctrl+Alt+X)")});
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->enabled, c.endEnabled);
  }
}

TEST(StatusMenuTest, RestoreTimerSizeOnlyWhileTheCapsuleIsMinimized) {
  MenuRig m;
  const std::string restore = loc("타이머 원래 크기로", "Restore timer size");
  m.practice(10, 0);
  EXPECT_THAT(m.shown(), Not(Contains(restore)));

  m.rig.capsule->perform(CapsuleControls::Action::minimize);
  const auto shown = m.shown();
  // Guards the fixed indexes up to 7 read below.
  ASSERT_GT(shown.size(), 7u);
  // Status, separator and the four start items take indexes 0 to 5. The restore line takes 6 and
  // pushes the end item from 6 to 7; with a practice running, that item has no "~".
  EXPECT_EQ(shown[5], loc("30분 실습 시작", "Start 30 min"));
  EXPECT_EQ(shown[6], restore);
  EXPECT_EQ(shown[7], loc("이번 실습 끝내기 (Ctrl+Alt+X)", "End timer (Ctrl+Alt+X)"));

  m.choose({restore});
  EXPECT_FALSE(m.rig.capsule->mini());
  EXPECT_THAT(m.shown(), Not(Contains(restore)));
}

TEST(StatusMenuTest, DisplayItemsMarkTheChosenScreenOrAutomatic) {
  MenuRig m;
  const std::string display = loc("띄울 화면", "Display");
  const std::string automatic = loc("자동 (외부 화면 먼저)", "Automatic (external display first)");

  m.choose({display, "EPSON PJ"});
  // The overlay keeps the screen's ID, not the name shown in the menu.
  EXPECT_EQ(m.rig.overlay->chosenScreenID(), "PROJECTOR");
  EXPECT_THAT(m.submenu(display), ElementsAre("( ) " + automatic, "( ) Built-in Display", "(o) EPSON PJ"));

  m.choose({display, automatic});
  // Automatic is the absence of a chosen ID.
  EXPECT_EQ(m.rig.overlay->chosenScreenID(), std::nullopt);
  EXPECT_THAT(m.submenu(display), ElementsAre("(o) " + automatic, "( ) Built-in Display", "( ) EPSON PJ"));

  // Unplugged: the chosen screen is no longer listed, and nothing is marked.
  m.choose({display, "EPSON PJ"});
  // The front entry is the built-in display, so the new list leaves out the projector.
  m.rig.displays.change({m.rig.displays.list.front()});
  EXPECT_THAT(m.submenu(display), ElementsAre("( ) " + automatic, "( ) Built-in Display"));
}

TEST(StatusMenuTest, AScreenItemWhoseScreenIsGoneDoesNothing) {
  MenuRig m;
  const std::string display = loc("띄울 화면", "Display");
  // Starts from a chosen screen, so that doing nothing can be told from falling back to automatic,
  // which would read as nullopt.
  m.choose({display, "Built-in Display"});
  ASSERT_EQ(m.rig.overlay->chosenScreenID(), "LAPTOP");

  // Built before the projector goes, like a menu the user still has open. It keeps the projector's
  // line and action, which a list built after the change would not have, so choose can't be used
  // here.
  const auto opened = m.menu.lines();
  m.rig.displays.change({m.rig.displays.list.front()});
  const StatusMenuLine* projector = find(opened, {display, "EPSON PJ"});
  ASSERT_NE(projector, nullptr);
  projector->action();
  EXPECT_EQ(m.rig.overlay->chosenScreenID(), "LAPTOP");

  // One display is left, so both numbers are out of range; neither may disturb the choice.
  m.menu.chooseScreen(3);
  m.menu.chooseScreen(-1);
  EXPECT_EQ(m.rig.overlay->chosenScreenID(), "LAPTOP");
}

// The titles of the marked lines of a submenu.
std::vector<std::string> markedIn(MenuRig& m, const std::vector<std::string>& path) {
  const auto lines = m.menu.lines();
  const StatusMenuLine* parent = find(lines, path);
  std::vector<std::string> titles;
  // Reports the missing parent as a failure instead of passing for a submenu with nothing marked.
  if (!parent) {
    ADD_FAILURE() << "no " << path.back();
    return titles;
  }
  // Switches and radio choices both count, in menu order, and titles keep their leading spaces.
  for (const StatusMenuLine& line : parent->submenu)
    if (line.marked) titles.push_back(line.title);
  return titles;
}

TEST(StatusMenuTest, SizeMarksTheScaleWithinAHundredth) {
  struct Case {
    double scale;
    std::vector<std::string> marked;
  };
  // The four sizes are 0.8, 1.0, 1.25 and 1.5. 1.245 and 1.255 are 0.005 away from 1.25 and still
  // mark Large; 1.26 is about 0.01 away and marks nothing, as does 2.0.
  const Case cases[] = {
      {0.8, {loc("작게", "Small")}},
      {1.0, {loc("보통", "Medium")}},
      {1.25, {loc("크게", "Large")}},
      {1.255, {loc("크게", "Large")}},
      {1.245, {loc("크게", "Large")}},
      {1.26, {}},
      {1.5, {loc("아주 크게", "Extra large")}},
      {2.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    MenuRig m;
    // Goes to the overlay directly, since the menu itself can set only the four sizes.
    m.rig.overlay->setScale(c.scale);
    EXPECT_EQ(markedIn(m, {loc("크기", "Size")}), c.marked);
  }
}

TEST(StatusMenuTest, SizeItemsSetTheScale) {
  MenuRig m;
  m.choose({loc("크기", "Size"), loc("크게", "Large")});
  EXPECT_DOUBLE_EQ(m.rig.overlay->scale(), 1.25);
  // The choice is saved as well as applied.
  EXPECT_EQ(m.rig.settings.value("scale"), nlohmann::json(1.25));
  m.choose({loc("크기", "Size"), loc("작게", "Small")});
  EXPECT_DOUBLE_EQ(m.rig.overlay->scale(), 0.8);
  // No scale means the normal size. The scale is 0.8 at this point, so the return to 1.0 is a real
  // change.
  m.menu.chooseScale(std::nullopt);
  EXPECT_DOUBLE_EQ(m.rig.overlay->scale(), 1.0);
}

TEST(StatusMenuTest, MusicChoicesMarkTheCurrentSettingAndChangeIt) {
  const std::string playlist = loc("실습 플리", "Playlist");
  const std::string low = "   " + loc("작게", "Low"), medium = "   " + loc("보통", "Medium"),
                    high = "   " + loc("크게", "High");
  const std::string minimized = "   " + loc("최소화", "Minimized"),
                    corner = "   " + loc("노트북 구석", "Laptop corner");
  const std::string musicOn = loc("음악 켜기", "Music on");
  MenuRig m;
  // One switch and one mark from each of the three radio groups: volume, player place and end
  // sound.
  EXPECT_EQ(markedIn(m, {playlist}),
            (std::vector<std::string>{musicOn, medium, minimized, "   " + title(ChimeKind::twoTone)}));

  m.choose({playlist, high});
  EXPECT_EQ(m.rig.playlist->baseVolume(), 100);
  m.choose({playlist, corner});
  EXPECT_EQ(m.rig.ytPlayer->placement(), YouTubePlayerWindow::Placement::corner);
  m.choose({playlist, "   ① Glass"});
  EXPECT_EQ(m.rig.chime->kind(), ChimeKind::glass);
  // The item toggles. Music was on, so choosing it turns it off and its title drops out of the
  // marked list below.
  m.choose({playlist, musicOn});
  EXPECT_FALSE(m.rig.playlist->enabled());
  EXPECT_EQ(markedIn(m, {playlist}), (std::vector<std::string>{high, corner, "   ① Glass"}));

  // Moves every group to another value and the switch back on, so that each mark is seen to leave
  // its old line.
  m.choose({playlist, low});
  m.choose({playlist, minimized});
  m.choose({playlist, "   ② Tink"});
  m.choose({playlist, musicOn});
  EXPECT_TRUE(m.rig.playlist->enabled());
  EXPECT_EQ(markedIn(m, {playlist}), (std::vector<std::string>{musicOn, low, minimized, "   ② Tink"}));

  // A volume that is none of the three marks none of them.
  m.rig.playlist->userSetVolume(45);
  EXPECT_EQ(markedIn(m, {playlist}), (std::vector<std::string>{musicOn, minimized, "   ② Tink"}));
}

// Turned on, the window opens with the code to scan; when no port can be had, it opens to say so.
TEST(StatusMenuTest, ThePhoneRemoteItemShowsTheSwitchAndTurnsItOnAndOff) {
  const std::string item = loc("휴대폰 리모컨", "Phone remote");
  // Gives nullopt when the line is missing or has no check mark, so a comparison with false can't
  // pass for a line that isn't a switch.
  const auto shownAs = [&](MenuRig& m) {
    const auto lines = m.menu.lines();
    const StatusMenuLine* line = find(lines, {item});
    return line && line->mark == StatusMenuLine::Mark::check ? std::optional(line->marked) : std::nullopt;
  };
  MenuRig m;
  EXPECT_EQ(shownAs(m), false);
  m.choose({item});
  EXPECT_TRUE(m.rig.remote.on());
  // Exactly one request, for the preferred port.
  EXPECT_EQ(m.rig.remoteServer.asked, std::vector<int>{PhoneRemote::preferredPort});
  EXPECT_EQ(m.rig.settings.boolean(PhoneRemote::onKey), true);
  EXPECT_THAT(m.rig.shell.calls, ElementsAre("showControl"));
  EXPECT_EQ(shownAs(m), true);

  m.choose({item});
  EXPECT_FALSE(m.rig.remote.on());
  EXPECT_FALSE(m.rig.remoteServer.listening());
  EXPECT_EQ(m.rig.settings.boolean(PhoneRemote::onKey), false);
  EXPECT_THAT(m.rig.shell.calls, ElementsAre("showControl")) << "turning it off opens nothing";
  EXPECT_EQ(shownAs(m), false);

  // Makes the server turn the request down, so the switch stays off and the remote reports a
  // failure.
  m.rig.remoteServer.refuse = true;
  m.choose({item});
  EXPECT_FALSE(m.rig.remote.on());
  EXPECT_TRUE(m.rig.remote.failed());
  // The calls add up: the first entry is from turning the remote on, the second from the refused
  // attempt.
  EXPECT_THAT(m.rig.shell.calls, ElementsAre("showControl", "showControl"));
  EXPECT_EQ(shownAs(m), false);
}

TEST(StatusMenuTest, UnknownPlacementOrEndSoundIsIgnored) {
  MenuRig m;
  // Raw names are matched by case: "Corner" is ignored, while "corner" is accepted further down.
  for (const char* raw : {"", "Corner", "tray"}) m.menu.choosePlacement(raw);
  for (const char* raw : {"", "Glass", "bell"}) m.menu.chooseChime(raw);
  EXPECT_EQ(m.rig.ytPlayer->placement(), YouTubePlayerWindow::Placement::minimized);
  EXPECT_EQ(m.rig.chime->kind(), ChimeKind::twoTone);

  // Known names do work through the same two calls, so the unchanged values above come from the
  // names being refused.
  m.menu.choosePlacement("corner");
  m.menu.chooseChime("tink");
  EXPECT_EQ(m.rig.ytPlayer->placement(), YouTubePlayerWindow::Placement::corner);
  EXPECT_EQ(m.rig.chime->kind(), ChimeKind::tink);
}

TEST(StatusMenuTest, PreviewPlaysTheChosenEndSound) {
  MenuRig m;
  const std::string playlist = loc("실습 플리", "Playlist");
  const std::string preview = loc("   알림음 들어 보기", "   Preview end sound");
  m.choose({playlist, preview});
  m.choose({playlist, "   ② Tink"});
  m.choose({playlist, preview});
  // Exactly two sounds: the default, then the one chosen. Choosing Tink plays nothing by itself.
  EXPECT_EQ(m.rig.chimePlayer->played, (std::vector<ChimeKind>{ChimeKind::twoTone, ChimeKind::tink}));
}

TEST(StatusMenuTest, PlaylistLinesShowStatusTitleAndSignIn) {
  MenuRig m;
  const std::string playlist = loc("실습 플리", "Playlist");
  // A video with a title adds the "♪" line at index 1 and moves the sign-in line from 1 to 2.
  m.rig.playlist->setVideo("dQw4w9WgXcQ", std::nullopt, "Morning Song");
  m.rig.login.status = "YouTube: signed in";
  const auto lines = m.submenu(playlist);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "~" + m.rig.playlist->status());
  EXPECT_EQ(lines[1], "~♪ Morning Song");
  EXPECT_EQ(lines[2], "~YouTube: signed in");
}

// The sign-in check costs a cookie read: only a menu about to be shown asks for it, before it
// reads the state.
TEST(StatusMenuTest, SignInIsCheckedOnlyForAMenuAboutToBeShown) {
  MenuRig m;
  const std::string playlist = loc("실습 플리", "Playlist");
  // The status changes only during the refresh, so finding the new text in a list shows that the
  // refresh ran before the state was read.
  m.rig.login.onRefresh = [&] { m.rig.login.status = "YouTube: signed in"; };

  // Without the argument the list is built from the state as it stands, with no refresh.
  const auto compared = m.menu.lines();
  EXPECT_EQ(m.rig.login.refreshes, 0);
  EXPECT_THAT(describe(find(compared, {playlist})->submenu), Contains("~YouTube: checking"));

  const auto showing = m.menu.lines(true);
  EXPECT_EQ(m.rig.login.refreshes, 1);
  EXPECT_THAT(describe(find(showing, {playlist})->submenu), Contains("~YouTube: signed in"));
}

TEST(StatusMenuTest, FailedShortcutsAreListedAfterTheReminder) {
  struct Case {
    // The flag adds Shift: in the cases {14, false} is Ctrl+Alt+5 and {14, true} is
    // Ctrl+Alt+Shift+5. The set sorts its pairs, so the order they are written in has no effect.
    std::set<std::pair<int, bool>> taken;
    // Null when no line about failed shortcuts may appear; the separator then comes straight after
    // the reminder.
    const char* names;
  };
  const Case cases[] = {
      {{}, nullptr},
      {{{14, false}}, "Ctrl+Alt+5"},
      {{{58, false}, {14, true}, {14, false}}, "Ctrl+Alt+5, Ctrl+Alt+Shift+5, Ctrl+Alt+M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names ? c.names : "none");
    MenuRig m;
    m.rig.takeKeys(c.taken);
    const auto shown = m.shown();
    const auto reminder =
        std::find_if(shown.begin(), shown.end(), [](const std::string& s) { return s.starts_with("~+ "); });
    // Fatal, because the line after the reminder is read next.
    ASSERT_NE(reminder, shown.end());
    if (c.names)
      EXPECT_EQ(*(reminder + 1), "~" + loc("등록 안 된 키: ", "Shortcuts not registered: ") + c.names);
    else
      EXPECT_EQ(*(reminder + 1), "---");
  }
}

TEST(StatusMenuTest, ShortcutNamesFollowWhatTheDesktopAssigned) {
  MenuRig m;
  // Number 0 is the first "+" shortcut, 6 ends the timer and 7 opens the window. The others keep
  // their default names, and the one for ending appears in its own item, not in the reminder.
  m.rig.hotKeyService.assign(0, "Meta+1");
  m.rig.hotKeyService.assign(6, "Ctrl+Alt+E");
  m.rig.hotKeyService.assign(7, "Meta+W");
  const auto shown = m.shown();
  EXPECT_THAT(shown, Contains("~+ Meta+1 Ctrl+Alt+5 Ctrl+Alt+0   − Ctrl+Alt+Shift+1 Ctrl+Alt+Shift+5 Ctrl+Alt+Shift+0   " +
                              loc("창 ", "Window ") + "Meta+W"));
  EXPECT_THAT(shown, Contains("~" + loc("이번 실습 끝내기 (Ctrl+Alt+E)", "End timer (Ctrl+Alt+E)")));
  EXPECT_THAT(shown, Contains(loc("타비 타이머 창 열기 (Meta+W)", "Open Velmora window (Meta+W)")));
}

// The warning depends on the session: X11 and Wayland with the portal get none, and the offer to
// use the desktop's own settings comes only on GNOME Wayland.
TEST(StatusMenuTest, WaylandSessionsSayWhenTheShortcutsGoUnheardAndOfferGnomesSettings) {
  const std::string deaf = "~" + loc("Wayland: 발표 프로그램 같은 Wayland 창이 키보드를 잡으면 단축키가 안 들려요",
                                     "Wayland: shortcuts go unheard while a Wayland program such as your slides has "
                                     "the keyboard");
  const std::string offer = loc("단축키를 GNOME 설정에 넣기", "Add the shortcuts to GNOME's settings");
  const std::string done = "~" + loc("단축키는 GNOME 설정으로 동작해요", "Shortcuts run through GNOME's settings");
  const std::string removeLine = loc("GNOME 설정에서 단축키 빼기", "Remove the shortcuts from GNOME's settings");
  const struct {
    const char* what;
    DesktopSession session;
    std::vector<std::string> lines;  // after the reminder, before the separator
  } cases[] = {
      {"X11", test::session(false, "GNOME"), {}},
      {"Wayland with the portal", test::session(true, "KDE", 1u), {}},
      {"KDE Wayland without the portal", test::session(true, "KDE"), {deaf}},
      {"GNOME Wayland", test::gnomeWayland(), {deaf, offer}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MenuRig m;
    m.rig.useSession(c.session);
    const auto shown = m.shown();
    const auto reminder =
        std::find_if(shown.begin(), shown.end(), [](const std::string& s) { return s.starts_with("~+ "); });
    ASSERT_NE(reminder, shown.end());
    // Searched from the reminder on, since separators also stand earlier in the menu. The range
    // between the two is empty when nothing was added.
    const auto separator = std::find(reminder, shown.end(), "---");
    EXPECT_EQ(std::vector<std::string>(reminder + 1, separator), c.lines);
  }

  MenuRig m;
  m.rig.useSession(test::gnomeWayland());
  m.choose({offer});
  // Three shortcuts to add minutes, three to take them away, one to end the timer and one for the
  // window.
  EXPECT_EQ(m.rig.customShortcuts.entries.size(), 8u);
  EXPECT_THAT(m.shown(), Contains(done));
  EXPECT_THAT(m.shown(), Not(Contains(deaf)));
  m.choose({removeLine});
  // Removing takes out all eight again, and the warning comes back with them gone.
  EXPECT_TRUE(m.rig.customShortcuts.entries.empty());
  EXPECT_THAT(m.shown(), Contains(deaf));
}

// A table of cases, each with a path to choose, a step that prepares the rig and a check of the
// effect.
TEST(StatusMenuTest, EveryActionDoesItsPart) {
  struct Case {
    std::vector<std::string> path;
    std::function<void(MenuRig&)> before;
    std::function<void(MenuRig&)> check;
  };
  const auto none = [](MenuRig&) {};
  const std::string playlist = loc("실습 플리", "Playlist");
  const Case cases[] = {
      {{loc("1분 시험 실습", "1-min test")},
       none,
       [](MenuRig& m) {
         EXPECT_EQ(m.rig.engine.snap().phase, Phase::run);
         EXPECT_EQ(m.rig.engine.snap().end, AppRig::t0 + 60);
       }},
      {{loc("10분 실습 시작", "Start 10 min")},
       none,
       [](MenuRig& m) {
         EXPECT_EQ(m.rig.engine.snap().end, AppRig::t0 + 600);
         EXPECT_EQ(m.rig.engine.snap().remain, 10);
         // A practice started from the menu carries no label.
         EXPECT_EQ(m.rig.engine.snap().label, std::nullopt);
       }},
      {{loc("20분 실습 시작", "Start 20 min")},
       none,
       [](MenuRig& m) { EXPECT_EQ(m.rig.engine.snap().end, AppRig::t0 + 1200); }},
      {{loc("30분 실습 시작", "Start 30 min")},
       none,
       [](MenuRig& m) { EXPECT_EQ(m.rig.engine.snap().end, AppRig::t0 + 1800); }},
      {{loc("이번 실습 끝내기 (Ctrl+Alt+X)", "End timer (Ctrl+Alt+X)")},
       [](MenuRig& m) { m.practice(10, 60); },
       [](MenuRig& m) { EXPECT_EQ(m.rig.engine.snap().phase, Phase::hidden); }},
      {{loc("자리 처음으로 (오른쪽 위)", "Reset position (top right)")},
       [](MenuRig& m) {
         // Moves the capsule away from its default place first. Without this, and the ASSERT that
         // it took effect, the check would pass even if the reset did nothing.
         m.rig.settings.set("pos.PROJECTOR", nlohmann::json::array({300, 120}));
         m.rig.overlay->place();
         ASSERT_EQ(m.rig.overlay->pos(), (CapsulePos{300, 120}));
       },
       [](MenuRig& m) {
         EXPECT_EQ(m.rig.overlay->pos(), CapsulePos{});
         // The reset writes the default place, 24 and 14, over the saved one instead of removing
         // the entry.
         EXPECT_EQ(m.rig.settings.value("pos.PROJECTOR"), nlohmann::json::array({24, 14}));
       }},
      {{playlist, loc("유튜브 로그인…", "YouTube sign-in…")},
       none,
       [](MenuRig& m) { EXPECT_EQ(m.rig.login.shows, 1); }},
      {{playlist, loc("플리 주소 바꾸기 (타비 타이머 창)", "Change playlist link (Velmora window)")},
       none,
       [](MenuRig& m) { EXPECT_THAT(m.rig.shell.calls, ElementsAre("showControl")); }},
      {{loc("타비 타이머 창 열기 (Ctrl+Alt+M)", "Open Velmora window (Ctrl+Alt+M)")},
       none,
       [](MenuRig& m) { EXPECT_THAT(m.rig.shell.calls, ElementsAre("showControl")); }},
      {{loc("타이머 앱 끄기", "Quit Velmora")},
       none,
       [](MenuRig& m) { EXPECT_THAT(m.rig.shell.calls, ElementsAre("quit")); }},
      {{playlist, loc("음악 켜기", "Music on")},
       none,
       [](MenuRig& m) {
         EXPECT_FALSE(m.rig.playlist->enabled());
         EXPECT_EQ(m.rig.settings.value("music.on"), nlohmann::json(false));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.back());
    // A new rig for each case, so the shell calls and login counts checked afterwards come from
    // this one choice.
    MenuRig m;
    c.before(m);
    m.choose(c.path);
    c.check(m);
  }
}

}  // namespace
}  // namespace tavi
