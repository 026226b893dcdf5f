#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "shortcuts/CustomShortcuts.h"

namespace tavi::test {

// The desktop's list of custom shortcuts, in memory; `writable` false makes every write fail.
class FakeCustomShortcuts final : public CustomShortcuts {
 public:
  std::vector<std::string> ids() const override {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.id);
    return out;
  }
  bool add(const std::vector<Entry>& added) override {
    if (!writable) return false;
    entries.insert(entries.end(), added.begin(), added.end());
    return true;
  }
  bool remove(const std::vector<std::string>& gone) override {
    if (!writable) return false;
    std::erase_if(entries, [&](const Entry& e) { return std::find(gone.begin(), gone.end(), e.id) != gone.end(); });
    return true;
  }

  std::vector<Entry> entries;
  bool writable = true;
};

}  // namespace tavi::test
