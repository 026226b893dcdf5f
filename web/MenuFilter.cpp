#include "web/MenuFilter.h"

namespace tavi::MenuFilter {

std::vector<std::size_t> kept(const std::vector<MenuItemKind>& items) {
  std::vector<std::size_t> result;
  // True at the start and after a separator, so leading ones and repeats are skipped.
  bool afterSeparator = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItemKind kind = items[i];
    if (kind == MenuItemKind::dropped) continue;
    const bool separator = kind == MenuItemKind::separator;
    if (!(separator && afterSeparator)) result.push_back(i);
    afterSeparator = separator;
  }
  if (!result.empty() && items[result.back()] == MenuItemKind::separator) result.pop_back();
  return result;
}

}  // namespace tavi::MenuFilter
