#pragma once

#include <optional>
#include <string_view>

namespace tavi {

// How the context-menu filter sees one item of the web engine's menu: a browser function to
// drop (back, forward, reload, inspect, open frame in new window), a separator, or anything else.
enum class MenuItemKind { other, separator, dropped };

inline std::string_view rawValue(MenuItemKind kind) {
  switch (kind) {
    case MenuItemKind::other: return "other";
    case MenuItemKind::separator: return "separator";
    case MenuItemKind::dropped: return "dropped";
  }
  return "other";
}

inline std::optional<MenuItemKind> menuItemKindFromRaw(std::string_view raw) {
  for (MenuItemKind kind : {MenuItemKind::other, MenuItemKind::separator, MenuItemKind::dropped})
    if (rawValue(kind) == raw) return kind;
  return std::nullopt;
}

}  // namespace tavi
