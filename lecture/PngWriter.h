#pragma once

#include <filesystem>
#include <string>

namespace tavi {

// Draws an SVG picture into a PNG file. PixbufPngWriter is the one implementation.
class PngWriter {
 public:
  virtual ~PngWriter() = default;

  // Replaces `file` whole with the picture drawn at `scale` pixels per SVG unit; false, leaving
  // any old file as it was, when the picture cannot be drawn or the file not written.
  virtual bool write(const std::string& svg, const std::filesystem::path& file, double scale) = 0;
};

}  // namespace tavi
