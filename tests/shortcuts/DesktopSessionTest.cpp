/*
 * Feeds made-up sessions to DesktopSession::detect through a fake probe and checks what it
 * concludes: Wayland or X11, which desktop, and how shortcuts will be caught. Each table row is
 * one session, given as environment, bus names, portal version and schema, followed by the
 * expected findings. A second table skips detection and checks the diagnostic line written for
 * ready-made sessions.
 */
#include <gtest/gtest.h>

#include "shortcuts/DesktopSession.h"
#include "tests/support/FakeSessionProbe.h"
#include "tests/support/Sessions.h"

namespace tavi {
namespace {

using Shortcuts = DesktopSession::Shortcuts;

// Rows fill this by position, so a field added or moved here means editing every row. The first
// group is copied into the probe, the rest is compared with the result.
struct Case {
  const char* what;
  std::map<std::string, std::string> env;
  std::set<std::string> busNames;
  // Empty means no portal answered. A version of 0 must give the same outcome as empty.
  std::optional<unsigned> portal;
  bool schema;
  // Expected:
  bool wayland;
  // The normalised name: "ubuntu:GNOME" and "gnome" both come out as "GNOME", while "sway" passes
  // through as it is. Empty when nothing names the desktop.
  std::string desktop;
  Shortcuts shortcuts;
  // True in just the rows that pair Wayland with x11Grab: the grab exists, but a focused Wayland
  // window can keep keys from it.
  bool deaf;
  // Needs Wayland, GNOME and the schema together. A working portal does not switch it off, as the
  // GNOME 48 row shows.
  bool gnomeCustom;
};

TEST(DesktopSessionTest, ReadsTheSessionAndChoosesTheShortcutsWay) {
  // The desktop variable is a colon-separated list, so GNOME has to be found behind "ubuntu".
  const std::map<std::string, std::string> gnomeWayland = {{"XDG_SESSION_TYPE", "wayland"},
                                                           {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}};
  const Case cases[] = {
      {"X11 GNOME keeps its grabs, whatever the bus offers",
       {{"XDG_SESSION_TYPE", "x11"}, {"XDG_CURRENT_DESKTOP", "GNOME"}, {"WAYLAND_DISPLAY", "wayland-0"}},
       {"org.gnome.Shell"}, 1u, true, false, "GNOME", Shortcuts::x11Grab, false, false},
      {"Debian 12 / Ubuntu GNOME on Wayland: no portal, GNOME's settings can help",
       gnomeWayland, {}, std::nullopt, true, true, "GNOME", Shortcuts::x11Grab, true, true},
      {"GNOME without the media-keys schema", gnomeWayland, {}, std::nullopt, false, true, "GNOME",
       Shortcuts::x11Grab, true, false},
      {"GNOME 48 with the portal", gnomeWayland, {}, 1u, true, true, "GNOME", Shortcuts::portal, false, true},
      {"KDE Plasma with the portal",
       {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, {}, 1u, false, true, "KDE",
       Shortcuts::portal, false, false},
      {"KDE without the portal",
       {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, {}, std::nullopt, true, true, "KDE",
       Shortcuts::x11Grab, true, false},
      {"a portal of version 0 is none",
       {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, {}, 0u, false, true, "KDE",
       Shortcuts::x11Grab, true, false},
      {"sway", {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "sway"}}, {}, std::nullopt, false, true,
       "sway", Shortcuts::x11Grab, true, false},
      {"no session type: the Wayland socket tells, the bus names the desktop", {{"WAYLAND_DISPLAY", "wayland-0"}},
       {"org.gnome.Shell"}, std::nullopt, true, true, "GNOME", Shortcuts::x11Grab, true, true},
      {"no session type, KWin on the bus", {{"WAYLAND_DISPLAY", "wayland-1"}}, {"org.kde.KWin"}, 1u, false, true,
       "KDE", Shortcuts::portal, false, false},
      {"nothing set: X11", {}, {"org.gnome.Shell"}, 1u, true, false, "", Shortcuts::x11Grab, false, false},
      {"the type in capitals", {{"XDG_SESSION_TYPE", "Wayland"}, {"XDG_CURRENT_DESKTOP", "gnome"}}, {},
       std::nullopt, true, true, "GNOME", Shortcuts::x11Grab, true, true},
      {"tty type with a Wayland socket is not Wayland", {{"XDG_SESSION_TYPE", "tty"}, {"WAYLAND_DISPLAY", "w"}},
       {}, 1u, true, false, "", Shortcuts::x11Grab, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh probe for each row, so busQuestions counts from zero and no setting leaks from the
    // row before.
    test::FakeSessionProbe probe;
    probe.env = c.env;
    probe.busNames = c.busNames;
    probe.portal = c.portal;
    probe.schema = c.schema;
    const DesktopSession session = DesktopSession::detect(probe);
    EXPECT_EQ(session.wayland, c.wayland);
    EXPECT_EQ(session.desktop, c.desktop);
    EXPECT_EQ(session.shortcuts(), c.shortcuts);
    EXPECT_EQ(session.grabIsDeaf(), c.deaf);
    EXPECT_EQ(session.gnomeCustomShortcuts, c.gnomeCustom);
    // An X11 session never waits on the bus at launch.
    if (!c.wayland) {
      // The X11 rows do offer a portal, and the one with nothing set also has org.gnome.Shell on
      // the bus. Its desktop still stays empty, because finding the name would have cost a
      // question.
      EXPECT_EQ(probe.busQuestions, 0);
    }
  }
}

TEST(DesktopSessionTest, DiagnosticLineNamesSessionDesktopAndWay) {
  // Compared as whole strings, so wording and order both count: session, desktop, way, then the
  // warning about a deaf grab, then the GNOME hint. An empty desktop is printed as unknown, and a
  // portal adds its version, as in v1.
  const struct {
    DesktopSession session;
    std::string line;
  } cases[] = {
      {test::session(false, ""), "세션 X11, 데스크톱 모름, 단축키 X11 키 잡기"},
      {test::session(true, "KDE", 1u), "세션 Wayland, 데스크톱 KDE, 단축키 포털 GlobalShortcuts v1"},
      {test::gnomeWayland(),
       "세션 Wayland, 데스크톱 GNOME, 단축키 X11 키 잡기 (Wayland 창이 키보드를 잡으면 안 들림), GNOME 사용자 단축키로 설정 가능"},
      {test::session(true, "sway"), "세션 Wayland, 데스크톱 sway, 단축키 X11 키 잡기 (Wayland 창이 키보드를 잡으면 안 들림)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.session.diagLine(), c.line);
}

}  // namespace
}  // namespace tavi
