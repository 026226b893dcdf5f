#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace tavi {

// A web page the logic drives by script and hears from by message objects: the capsule's skin,
// the YouTube player and the control page. TaviWebView is the one implementation.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;

  // Shows a page file, which must lie inside readAccessRoot (the folder its resources come from);
  // false, loading nothing, when it does not.
  virtual bool loadFile(const std::filesystem::path& page, const std::filesystem::path& readAccessRoot) = 0;
  // Shows a page given as text, as if it had come from `baseURI` (its origin for the scripts and
  // frames it loads).
  virtual void loadHTML(const std::string& html, const std::string& baseURI) = 0;
  // Loads the page again (after its web process died).
  virtual void reload() = 0;

  // Runs a script without waiting for its result.
  virtual void evaluate(const std::string& script) = 0;
  // Runs a script; `done` gets its result as JSON, null when it has none or failed. `done` is
  // called later, on the main thread.
  virtual void evaluateForJSON(const std::string& script, std::function<void(nlohmann::json)> done) = 0;

  // An object the page posted while it was the loaded page; other values are dropped.
  std::function<void(const nlohmann::json&)> onMessage;
  // The page's web process died (crash, memory limit); the owner decides whether to reload.
  std::function<void()> onTerminated;
};

}  // namespace tavi
