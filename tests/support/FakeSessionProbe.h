/*
 * Answers from public fields a test can change between calls; environment lookups leave the
 * counter alone, while the other three queries raise it whatever they answer.
 */
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "shortcuts/SessionProbe.h"

namespace tavi::test {

// A session described by the test; counts the questions that reach the bus or the schemas.
class FakeSessionProbe final : public SessionProbe {
 public:
  std::optional<std::string> environment(const std::string& name) const override {
    auto it = env.find(name);
    // A variable set to an empty string counts as unset, so callers never get an empty value.
    if (it == env.end() || it->second.empty()) return std::nullopt;
    return it->second;
  }
  bool hasBusName(const std::string& name) const override {
    ++busQuestions;
    return busNames.count(name) > 0;
  }
  std::optional<unsigned> globalShortcutsPortal() const override {
    ++busQuestions;
    return portal;
  }
  bool hasCustomShortcutSchema() const override {
    ++busQuestions;
    return schema;
  }

  std::map<std::string, std::string> env;
  std::set<std::string> busNames;
  std::optional<unsigned> portal;
  bool schema = false;
  // Mutable because the const queries raise it.
  mutable int busQuestions = 0;
};

}  // namespace tavi::test
