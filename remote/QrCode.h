#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavi {

// A QR code of a text (error correction level M, 8-bit bytes), as the control window shows the
// pairing link for a phone's camera.
class QrCode {
 public:
  // The white border readers need around the code, in modules.
  static constexpr int quietZone = 4;

  // None when the text does not fit in the largest code or holds a NUL byte.
  static std::optional<QrCode> of(std::string_view text);

  // Modules on a side, without the quiet zone.
  int width() const { return width_; }
  bool dark(int x, int y) const { return modules_[static_cast<std::size_t>(y * width_ + x)]; }
  // Black modules as one path on a white square, one unit per module, the quiet zone included.
  std::string svg() const;
  // The SVG as a data: URL an <img> shows.
  std::string dataURL() const;

 private:
  QrCode(int width, std::vector<bool> modules) : width_(width), modules_(std::move(modules)) {}

  int width_;
  std::vector<bool> modules_;
};

}  // namespace tavi
