#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "web/ScriptHost.h"

namespace tavi::test {

// A page that records what it is asked to load and run; questions wait for the test to answer.
class FakePage final : public ScriptHost {
 public:
  bool loadFile(const std::filesystem::path& page, const std::filesystem::path& root) override {
    files.emplace_back(page, root);
    return true;
  }
  void loadHTML(const std::string& html, const std::string& baseURI) override { loads.emplace_back(html, baseURI); }
  void reload() override { ++reloads; }
  void evaluate(const std::string& script) override { scripts.push_back(script); }
  void evaluateForJSON(const std::string& script, std::function<void(nlohmann::json)> done) override {
    questions.emplace_back(script, std::move(done));
  }

  // Answers every waiting question with `value`.
  void answer(const nlohmann::json& value) {
    for (auto& question : std::exchange(questions, {})) question.second(value);
  }
  long count(const std::string& script) const { return std::ranges::count(scripts, script); }
  long countContaining(const std::string& part) const {
    return std::ranges::count_if(scripts, [&](const std::string& s) { return s.find(part) != std::string::npos; });
  }
  long asked(const std::string& part) const {
    return std::ranges::count_if(questions, [&](const auto& q) { return q.first.find(part) != std::string::npos; });
  }
  // Delivers a message as if the page had posted it.
  void post(const nlohmann::json& body) {
    if (onMessage) onMessage(body);
  }

  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
  std::vector<std::pair<std::string, std::string>> loads;
  std::vector<std::string> scripts;
  std::vector<std::pair<std::string, std::function<void(nlohmann::json)>>> questions;
  int reloads = 0;
};

}  // namespace tavi::test
