#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "web/MenuFilter.h"

using namespace tavi;

namespace {

// A menu written as kinds separated by spaces ("dropped separator other"), for readable cases.
std::vector<MenuItemKind> menu(const std::string& text) {
  std::vector<MenuItemKind> kinds;
  std::istringstream words(text);
  for (std::string word; words >> word;) kinds.push_back(menuItemKindFromRaw(word).value());
  return kinds;
}

}  // namespace

TEST(MenuFilter, DropsBrowserItemsAndTidiesSeparators) {
  const std::pair<std::string, std::vector<std::size_t>> cases[] = {
      // Back, Forward, Reload, separator, Copy, separator, separator, Inspect Element: Copy alone.
      {"dropped dropped dropped separator other separator separator dropped", {4}},
      {"separator", {}},
      {"", {}},
      {"other other", {0, 1}},
      {"separator separator other", {2}},
      {"other separator separator separator other", {0, 1, 4}},
      // A separator left alone between dropped items is still a run.
      {"other separator dropped separator other", {0, 1, 4}},
      {"other separator dropped", {0}},
      {"dropped", {}},
  };
  for (const auto& [items, kept] : cases) EXPECT_EQ(MenuFilter::kept(menu(items)), kept) << items;
}
