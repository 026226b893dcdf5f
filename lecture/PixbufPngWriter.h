#pragma once

#include "lecture/PngWriter.h"

namespace tavi {

// Through GdkPixbuf's SVG loader, which loads librsvg only when a picture is drawn: the main
// process draws one seldom and would otherwise carry the library for its whole life. Needs no
// display.
class PixbufPngWriter final : public PngWriter {
 public:
  bool write(const std::string& svg, const std::filesystem::path& file, double scale) override;
};

}  // namespace tavi
