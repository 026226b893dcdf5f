#pragma once

namespace tavi {

// The shape of rendered samples: frames per second and interleaved channels.
struct AudioFormat {
  int sampleRate = 48000;
  int channels = 2;

  bool operator==(const AudioFormat&) const = default;
};

}  // namespace tavi
