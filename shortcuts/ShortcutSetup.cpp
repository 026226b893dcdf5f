#include "shortcuts/ShortcutSetup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/Edition.h"
#include "outputs/Diag.h"
#include "shortcuts/HotKeys.h"

namespace tavi {

namespace {

// One argument of a command line read as a desktop entry's Exec value: GNOME expands field codes
// ("%u") before it splits the line, so a '%' is doubled; the argument goes in double quotes,
// inside which '"', '`', '$' and '\\' take a backslash.
std::string quoted(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
    if (c == '%') out.push_back('%');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// The settings path takes letters, digits and dashes only; a scheme may carry '+' or '.'.
std::string idPart(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '-';
  return out;
}

std::string action(const HotKeys::Binding& b) {
  if (!b.command) return "window";
  if (const auto* adjust = std::get_if<command::Adjust>(&*b.command)) {
    std::string name = adjust->minutes > 0 ? "add-" : "take-";
    name.append(std::to_string(std::abs(adjust->minutes)));
    return name;
  }
  return "finish";
}

std::string link(const HotKeys::Binding& b, const std::string& scheme) {
  if (const auto* adjust = std::get_if<command::Adjust>(&*b.command))
    return scheme + "://adjust?min=" + std::to_string(adjust->minutes);
  return scheme + "://finish";
}

}  // namespace

ShortcutSetup::ShortcutSetup(DesktopSession session, CustomShortcuts* desktop, std::string program)
    : session_(std::move(session)), desktop_(desktop), program_(std::move(program)) {}

std::vector<CustomShortcuts::Entry> ShortcutSetup::entries(const std::string& program, const std::string& scheme) {
  std::vector<CustomShortcuts::Entry> list;
  for (int id = 0; id < static_cast<int>(HotKeys::bindings.size()); ++id) {
    const HotKeys::Binding& b = HotKeys::bindings[id];
    std::string command = quoted(program);
    if (b.command) command.append(" ").append(quoted(link(b, scheme)));
    std::string binding = b.shift ? "<Shift>" : "";
    binding.append("<Control><Alt>").append(HotKeys::keyName(id));
    list.push_back({.id = idPart(scheme) + "-" + action(b),
                    .name = Edition::current().appName() + ": " + HotKeys::description(id),
                    .command = std::move(command),
                    .binding = std::move(binding)});
  }
  return list;
}

std::vector<std::string> ShortcutSetup::ourIds() const {
  std::vector<std::string> ids;
  for (const auto& entry : entries(program_, Edition::current().urlScheme())) ids.push_back(entry.id);
  return ids;
}

bool ShortcutSetup::isSetUp() const {
  if (!canSetUp()) return false;
  const std::vector<std::string> present = desktop_->ids();
  const std::vector<std::string> ours = ourIds();
  return std::all_of(ours.begin(), ours.end(), [&](const std::string& id) {
    return std::find(present.begin(), present.end(), id) != present.end();
  });
}

bool ShortcutSetup::setUp() {
  if (!canSetUp()) return false;
  // Written afresh: the program may have moved since the last time.
  desktop_->remove(ourIds());
  const bool written = desktop_->add(entries(program_, Edition::current().urlScheme()));
  Diag::log(written ? "GNOME 사용자 단축키 넣음" : "GNOME 사용자 단축키 못 넣음");
  if (onChange) onChange();
  return written;
}

bool ShortcutSetup::remove() {
  if (!canSetUp()) return false;
  const bool removed = desktop_->remove(ourIds());
  Diag::log(removed ? "GNOME 사용자 단축키 뺌" : "GNOME 사용자 단축키 못 뺌");
  if (onChange) onChange();
  return removed;
}

}  // namespace tavi
