/*
 * Stands in for the music back ends by writing commands into one ordered list of strings that a
 * test can compare. Recording is a template over the interface, so the same log code serves the
 * YouTube player and the local folder, which adds its own setFolder entry. The queries hasFolder,
 * title and controlInfo answer from public fields and leave no entry.
 */
#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "music/LocalMusicSource.h"
#include "music/MusicPlayer.h"

namespace tavi::test {

// A number as the call log writes it: no trailing zeros, "NaN" for not-a-number.
inline std::string callNumber(double value) {
  if (std::isnan(value)) return "NaN";
  std::string text = std::to_string(value);
  // to_string gives six decimals: 42.5 goes from "42.500000" to "42.5", and 10 from "10.000000" to
  // "10.", whose point the next line drops. The point stops the trim, so the zero of 10 stays.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text;
}

// Every call a back end receives, as text; a position request is answered with `position`.
template <class Base>
class Recording : public Base {
 public:
  void load(const std::string& videoID, const std::optional<std::string>& list, double start,
            int index) override {
    // Video "abc" without a list, from 42.5 at index 2, is logged as "load abc|none|42.5|2".
    calls.push_back("load " + videoID + "|" + list.value_or("none") + "|" + callNumber(start) + "|" +
                    std::to_string(index));
  }
  void play() override { calls.push_back("play"); }
  void playAt(int index) override { calls.push_back("playAt " + std::to_string(index)); }
  void next() override { calls.push_back("next"); }
  void reloadIfNeeded() override { calls.push_back("reload"); }
  void pause() override { calls.push_back("pause"); }
  void seek(double seconds) override { calls.push_back("seek " + callNumber(seconds)); }
  void setVolume(int volume) override { calls.push_back("volume " + std::to_string(volume)); }
  void currentPosition(std::function<void(double, int)> done) override {
    calls.push_back("position");
    // The answer is given before currentPosition returns, so the callback runs inside the caller's
    // own call.
    done(position.first, position.second);
  }

  std::vector<std::string> calls;
  std::pair<double, int> position{42.5, 2};
};

class FakeYouTube final : public Recording<MusicPlayer> {};

class FakeFolder final : public Recording<LocalMusicSource> {
 public:
  bool hasFolder() const override { return folder; }
  void setFolder(const std::string& path) override {
    calls.push_back("setFolder " + path);
    folder = true;
  }
  std::optional<std::string> title(const std::string& key) override {
    const auto found = titles.find(key);
    return found == titles.end() ? std::nullopt : std::optional(found->second);
  }
  nlohmann::json controlInfo() const override { return info; }

  bool folder = true;
  std::map<std::string, std::string> titles;
  nlohmann::json info = {{"count", 3}, {"skipped", 0}, {"folder", "Music"}};
};

}  // namespace tavi::test
