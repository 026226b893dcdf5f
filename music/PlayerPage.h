#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace tavi {

// The YouTube player's web page as its back end drives it: loaded from text, driven by scripts,
// reporting by message objects.
class PlayerPage {
 public:
  virtual ~PlayerPage() = default;

  // Shows `html` as if it had come from `baseURL` (its origin for the scripts it loads).
  virtual void loadHTML(const std::string& html, const std::string& baseURL) = 0;
  // Runs a script without waiting for its result.
  virtual void evaluate(const std::string& script) = 0;
  // Runs a script; `done` gets its result as JSON, null when it has none or failed. `done` is
  // called later, on the main thread.
  virtual void evaluateForJSON(const std::string& script, std::function<void(nlohmann::json)> done) = 0;

  // An object the page posted while it was shown.
  std::function<void(const nlohmann::json&)> onMessage;
  // The page's web process died.
  std::function<void()> onTerminated;
};

}  // namespace tavi
