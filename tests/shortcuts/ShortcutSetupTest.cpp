#include <gtest/gtest.h>

#include "base/Edition.h"
#include "shortcuts/ShortcutSetup.h"
#include "tests/support/DiagCapture.h"
#include "tests/support/FakeCustomShortcuts.h"
#include "tests/support/Sessions.h"

namespace tavi {
namespace {

using Entry = CustomShortcuts::Entry;

const DesktopSession gnomeWayland = test::gnomeWayland();
constexpr const char* program = "/usr/bin/daveviduz";

TEST(ShortcutSetupTest, EntriesRunTheProgramWithEachShortcutsLink) {
  const auto entries = ShortcutSetup::entries(program, "daveviduz");
  const std::string app = Edition::current().appName() + ": ";
  const std::vector<Entry> expected = {
      {"daveviduz-add-1", app + loc("1분 더하기", "Add 1 minute"), R"("/usr/bin/daveviduz" "daveviduz://adjust?min=1")",
       "<Control><Alt>1"},
      {"daveviduz-add-5", app + loc("5분 더하기", "Add 5 minutes"), R"("/usr/bin/daveviduz" "daveviduz://adjust?min=5")",
       "<Control><Alt>5"},
      {"daveviduz-add-10", app + loc("10분 더하기", "Add 10 minutes"),
       R"("/usr/bin/daveviduz" "daveviduz://adjust?min=10")", "<Control><Alt>0"},
      {"daveviduz-take-1", app + loc("1분 빼기", "Take off 1 minute"),
       R"("/usr/bin/daveviduz" "daveviduz://adjust?min=-1")", "<Shift><Control><Alt>1"},
      {"daveviduz-take-5", app + loc("5분 빼기", "Take off 5 minutes"),
       R"("/usr/bin/daveviduz" "daveviduz://adjust?min=-5")", "<Shift><Control><Alt>5"},
      {"daveviduz-take-10", app + loc("10분 빼기", "Take off 10 minutes"),
       R"("/usr/bin/daveviduz" "daveviduz://adjust?min=-10")", "<Shift><Control><Alt>0"},
      {"daveviduz-finish", app + loc("실습 끝내기", "End the practice"), R"("/usr/bin/daveviduz" "daveviduz://finish")",
       "<Control><Alt>x"},
      // Started bare, the program opens its window.
      {"daveviduz-window", app + loc("타이머 창 열기", "Open the timer window"), R"("/usr/bin/daveviduz")",
       "<Control><Alt>m"},
  };
  EXPECT_EQ(entries, expected);
}

TEST(ShortcutSetupTest, CommandsAndIdsSurviveOddPathsAndSchemes) {
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/100%u done/velmora", R"("/opt/100%%u done/velmora" "My.Timer+x://finish")"},
      {"/home/a%20b/velmora", R"("/home/a%%20b/velmora" "My.Timer+x://finish")"},
      {"/home/o'neil/my apps/velmora", R"("/home/o'neil/my apps/velmora" "My.Timer+x://finish")"},
      {R"(/srv/"q"/$HOME/a\b/`x`/velmora)", R"("/srv/\"q\"/\$HOME/a\\b/\`x\`/velmora" "My.Timer+x://finish")"},
  };
  for (const auto& [program, command] : cases) {
    const auto entries = ShortcutSetup::entries(program, "My.Timer+x");
    EXPECT_EQ(entries[6].command, command) << program;
    EXPECT_EQ(entries[6].id, "my-timer-x-finish");
  }
}

TEST(ShortcutSetupTest, SetUpAddsOursBesideTheTeachersOwnAndRemoveTakesOnlyOurs) {
  test::FakeCustomShortcuts desktop;
  desktop.entries = {{"custom0", "Terminal", "gnome-terminal", "<Super>t"}};
  ShortcutSetup setup(gnomeWayland, &desktop, program);
  int changes = 0;
  setup.onChange = [&] { ++changes; };
  test::DiagCapture diag;

  EXPECT_TRUE(setup.canSetUp());
  EXPECT_TRUE(setup.deaf());
  EXPECT_FALSE(setup.isSetUp());

  EXPECT_TRUE(setup.setUp());
  EXPECT_TRUE(setup.setUp());  // a second time writes them afresh, never twice
  EXPECT_EQ(desktop.entries.size(), 9u);
  EXPECT_EQ(desktop.entries[0].id, "custom0");
  EXPECT_TRUE(setup.isSetUp());
  EXPECT_FALSE(setup.deaf());

  // The teacher deleted one in GNOME's settings: the grab is the only ear again for that key.
  std::erase_if(desktop.entries, [](const Entry& e) { return e.id.ends_with("-finish"); });
  EXPECT_FALSE(setup.isSetUp());
  EXPECT_TRUE(setup.deaf());

  EXPECT_TRUE(setup.remove());
  EXPECT_EQ(desktop.entries, (std::vector<Entry>{{"custom0", "Terminal", "gnome-terminal", "<Super>t"}}));
  EXPECT_EQ(changes, 3);
  EXPECT_NE(diag.written().find("GNOME 사용자 단축키 넣음"), std::string::npos);
  EXPECT_NE(diag.written().find("GNOME 사용자 단축키 뺌"), std::string::npos);
}

TEST(ShortcutSetupTest, WritesNothingWhereGnomeCannotCarryTheShortcuts) {
  const struct {
    const char* what;
    DesktopSession session;
    bool hasList;
    bool deaf;
  } cases[] = {
      {"X11 session", test::session(false, "GNOME"), true, false},
      {"KDE on Wayland without the portal", test::session(true, "KDE"), true, true},
      {"GNOME without the list", gnomeWayland, false, true},
      {"GNOME with the portal", test::session(true, "GNOME", 1u, true), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeCustomShortcuts desktop;
    ShortcutSetup setup(c.session, c.hasList ? &desktop : nullptr, program);
    const bool offered = c.session.gnomeCustomShortcuts && c.hasList;
    EXPECT_EQ(setup.canSetUp(), offered);
    EXPECT_EQ(setup.deaf(), c.deaf);
    if (offered) continue;
    EXPECT_FALSE(setup.setUp());
    EXPECT_FALSE(setup.remove());
    EXPECT_TRUE(desktop.entries.empty());
  }
}

TEST(ShortcutSetupTest, RefusedWriteLeavesTheSessionDeaf) {
  test::FakeCustomShortcuts desktop;
  desktop.writable = false;
  ShortcutSetup setup(gnomeWayland, &desktop, program);
  test::DiagCapture diag;
  EXPECT_FALSE(setup.setUp());
  EXPECT_TRUE(setup.deaf());
  EXPECT_NE(diag.written().find("GNOME 사용자 단축키 못 넣음"), std::string::npos);
}

}  // namespace
}  // namespace tavi
