#pragma once

namespace tavi {

// How a segment given to the track player came to an end.
enum class SegmentEnd {
  // Played to the end of the file, or as far as its data could be decoded.
  played,
  // The file could not be opened for playing (nothing of it was played).
  fileFailed,
  // The audio output refused to play.
  outputFailed,
};

}  // namespace tavi
