#pragma once

#include <functional>
#include <string>

namespace tavi {

// A web page the logic drives by script: the skin's view, later the player and control pages.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // Runs a script without waiting for its result.
  virtual void evaluate(const std::string& script) = 0;
  // Runs a script; `done` gets its result when that is a text, else "" (also on errors).
  // `done` is called later, on the main thread.
  virtual void evaluateForText(const std::string& script, std::function<void(std::string)> done) = 0;
  // Loads the page again (after its web process died).
  virtual void reload() = 0;
};

}  // namespace tavi
