/*
 * Finds or synthesizes the bytes of an end sound and plays them through a SoundPipeline. The first
 * play of a kind builds its pipeline and keeps it in sounds_; later plays only restart it.
 */
#include "outputs/SystemChimePlayer.h"

#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "outputs/TwoToneWAV.h"

namespace tavi {

namespace {
using Bytes = SoundPipeline::Data;

// The theme sound's file contents from the first data folder that has it; null when none does.
Bytes themeSound(const char* name) {
  // Unset and empty both mean the default folders; the order of the list decides which folder
  // wins.
  const char* dirs = g_getenv("XDG_DATA_DIRS");
  g_auto(GStrv) folders = g_strsplit(dirs && *dirs ? dirs : "/usr/local/share:/usr/share", ":", -1);
  std::string file = std::string(name) + ".oga";
  for (char** folder = folders; *folder; ++folder) {
    g_autofree char* path = g_build_filename(*folder, "sounds", "freedesktop", "stereo", file.c_str(), nullptr);
    char* contents = nullptr;
    gsize length = 0;
    // The GBytes takes over the buffer and frees it later, so it is not freed here.
    if (g_file_get_contents(path, &contents, &length, nullptr)) return Bytes(g_bytes_new_take(contents, length));
  }
  return nullptr;
}

Bytes soundData(ChimeKind kind) {
  switch (kind) {
    case ChimeKind::glass:
      return themeSound("complete");
    case ChimeKind::tink:
      return themeSound("message");
    case ChimeKind::twoTone: {
      std::vector<std::uint8_t> wav = twoToneWAV();
      // Copies the samples, because the vector dies at the end of this block.
      return Bytes(g_bytes_new(wav.data(), wav.size()));
    }
  }
  return nullptr;
}

std::unique_ptr<SoundPipeline> makeSound(ChimeKind kind) {
  Bytes data = soundData(kind);
  return data ? SoundPipeline::make(std::move(data)) : nullptr;
}
}  // namespace

SystemChimePlayer::SystemChimePlayer() {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
}

void SystemChimePlayer::play(ChimeKind kind) {
  // A failed build leaves a null entry, so that sound stays silent without being searched for
  // again.
  auto [entry, isNew] = sounds_.try_emplace(kind);
  if (isNew) entry->second = makeSound(kind);
  if (entry->second) entry->second->play();
}

}  // namespace tavi
