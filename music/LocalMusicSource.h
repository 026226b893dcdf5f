#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "music/MusicPlayer.h"

namespace tavi {

// A music back end that plays files on the teacher's disk.
class LocalMusicSource : public MusicPlayer {
 public:
  // A track's token, as onVideo reports it: this prefix and the file name.
  static constexpr std::string_view trackPrefix = "file:";

  // Whether a folder has been chosen.
  virtual bool hasFolder() const = 0;
  // Stops (saving the place) and forgets the track list; the caller has the folder loaded.
  virtual void setFolder(const std::string& path) = 0;
  // The display title of a track token ("file:" and a file name); none for other keys and for
  // names that are not in the track list.
  virtual std::optional<std::string> title(const std::string& key) = 0;
  // Facts for the control page: "count" and "skipped" (integers) and, with a folder, "folder"
  // (its last path component).
  virtual nlohmann::json controlInfo() const = 0;
};

}  // namespace tavi
