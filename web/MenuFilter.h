#pragma once

#include <cstddef>
#include <vector>

#include "web/MenuItemKind.h"

namespace tavi::MenuFilter {

// The positions of the items that stay: browser functions go, then leading separators, runs of
// separators (all but the first) and a trailing separator.
std::vector<std::size_t> kept(const std::vector<MenuItemKind>& items);

}  // namespace tavi::MenuFilter
