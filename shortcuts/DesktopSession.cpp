/*
 * Works out once which kind of session the program is in and derives the shortcut route from it.
 * detect() settles Wayland or X11 first, then the desktop's name, and asks the probe about the
 * portal and the schemas last. The result is a plain value that does not follow later changes;
 * shortcuts() and diagLine() read nothing but its fields.
 */
#include "shortcuts/DesktopSession.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace tavi {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// "ubuntu:GNOME" names two desktops, the most specific first.
std::vector<std::string> desktopNames(const std::string& value) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= value.size()) {
    // With no colon left, the end falls back to value.size(), so the last name is still taken and
    // the next start, one past the end, stops the loop. Empty parts are skipped: "a::b" gives a
    // and b, and an empty value gives no names.
    const std::size_t end = std::min(value.find(':', start), value.size());
    if (end > start) names.push_back(value.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// `wanted` must be given in lower case, since only the session's own names are lowered.
bool names(const std::vector<std::string>& desktops, std::string_view wanted) {
  return std::any_of(desktops.begin(), desktops.end(), [&](const std::string& d) { return lower(d) == wanted; });
}

}  // namespace

DesktopSession DesktopSession::detect(const SessionProbe& probe) {
  DesktopSession session;
  session.wayland = isWayland(probe);

  const auto desktops = desktopNames(probe.environment("XDG_CURRENT_DESKTOP").value_or(""));
  session.gnome = names(desktops, "gnome");
  const bool kde = names(desktops, "kde");
  if (session.gnome)
    session.desktop = "GNOME";
  else if (kde)
    session.desktop = "KDE";
  else if (!desktops.empty())
    session.desktop = desktops.front();
  if (!session.wayland) return session;

  // The bus is a fallback for an environment that names no desktop; a name found there is never
  // overruled.
  if (session.desktop.empty()) {
    if (probe.hasBusName("org.gnome.Shell")) {
      session.desktop = "GNOME";
      session.gnome = true;
    } else if (probe.hasBusName("org.kde.KWin")) {
      session.desktop = "KDE";
    }
  }
  session.shortcutsPortal = probe.globalShortcutsPortal();
  // Version 0 counts as no portal, so shortcuts() then chooses the X11 grab.
  if (session.shortcutsPortal == 0u) session.shortcutsPortal.reset();
  session.gnomeCustomShortcuts = session.gnome && probe.hasCustomShortcutSchema();
  return session;
}

bool DesktopSession::isWayland(const SessionProbe& probe) {
  const auto type = probe.environment("XDG_SESSION_TYPE");
  // A login without a session type (started by hand, from a terminal) still says where its clients draw.
  return type ? lower(*type) == "wayland" : probe.environment("WAYLAND_DISPLAY").has_value();
}

DesktopSession::Shortcuts DesktopSession::shortcuts() const {
  return wayland && shortcutsPortal ? Shortcuts::portal : Shortcuts::x11Grab;
}

std::string DesktopSession::diagLine() const {
  std::string line = std::string("세션 ") + (wayland ? "Wayland" : "X11") + ", 데스크톱 " +
                     (desktop.empty() ? "모름" : desktop) + ", 단축키 ";
  // shortcuts() answers portal only while shortcutsPortal holds a value, which is what allows the
  // dereference.
  if (shortcuts() == Shortcuts::portal) return line + "포털 GlobalShortcuts v" + std::to_string(*shortcutsPortal);
  line += "X11 키 잡기";
  if (!wayland) return line;
  line += " (Wayland 창이 키보드를 잡으면 안 들림)";
  if (gnomeCustomShortcuts) line += ", GNOME 사용자 단축키로 설정 가능";
  return line;
}

}  // namespace tavi
