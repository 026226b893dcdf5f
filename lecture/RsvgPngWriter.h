#pragma once

#include "lecture/PngWriter.h"

namespace tavi {

// Through librsvg onto a cairo image surface; needs no display.
class RsvgPngWriter final : public PngWriter {
 public:
  bool write(const std::string& svg, const std::filesystem::path& file, double scale) override;
};

}  // namespace tavi
