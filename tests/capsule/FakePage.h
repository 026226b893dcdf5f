#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "capsule/ScriptHost.h"

namespace tavi::test {

// A page that records the scripts it is asked to run; questions wait for the test to answer.
class FakePage final : public ScriptHost {
 public:
  void evaluate(const std::string& script) override { scripts.push_back(script); }
  void evaluateForText(const std::string& script, std::function<void(std::string)> done) override {
    questions.emplace_back(script, std::move(done));
  }
  void reload() override { ++reloads; }

  std::vector<std::string> scripts;
  std::vector<std::pair<std::string, std::function<void(std::string)>>> questions;
  int reloads = 0;
};

}  // namespace tavi::test
