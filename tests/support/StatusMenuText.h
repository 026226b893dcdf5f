#pragma once

#include <string>
#include <vector>

#include "tray/StatusMenuLine.h"

namespace tavi::test {

// One menu line as tests compare it: "---" for a separator, "~" before a disabled line,
// "(o) " / "( ) " before a radio choice, "[x] " / "[ ] " before a check mark, " ^q" after a
// Ctrl+Q line, " >" after a submenu's title; `indent` is two spaces per submenu level.
inline std::string statusMenuLineText(const std::string& indent, const StatusMenuLine& line, bool hasSubmenu) {
  if (line.separator) return indent + "---";
  std::string text = indent + (line.enabled ? "" : "~");
  if (line.mark == StatusMenuLine::Mark::radio) text += line.marked ? "(o) " : "( ) ";
  if (line.mark == StatusMenuLine::Mark::check) text += line.marked ? "[x] " : "[ ] ";
  text += line.title;
  if (!line.key.empty()) text += " ^" + line.key;
  if (hasSubmenu) text += " >";
  return text;
}

inline void describeStatusMenu(const std::vector<StatusMenuLine>& lines, const std::string& indent,
                               std::vector<std::string>& out) {
  for (const StatusMenuLine& line : lines) {
    out.push_back(statusMenuLineText(indent, line, !line.submenu.empty()));
    describeStatusMenu(line.submenu, indent + "  ", out);
  }
}

// The whole menu, submenus after their titles.
inline std::vector<std::string> describeStatusMenu(const std::vector<StatusMenuLine>& lines) {
  std::vector<std::string> out;
  describeStatusMenu(lines, "", out);
  return out;
}

}  // namespace tavi::test
