#include "remote/QrCode.h"

#include <qrencode.h>

#include <memory>

#include "base/Base64.h"

namespace tavi {

std::optional<QrCode> QrCode::of(std::string_view text) {
  // The library reads a C string, which would end at the NUL.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string owned(text);
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(owned.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  if (!code || code->width <= 0) return std::nullopt;
  const int width = code->width;
  std::vector<bool> modules(static_cast<std::size_t>(width) * static_cast<std::size_t>(width));
  // The lowest bit of each byte is the module's colour; the others say what the module is for.
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i] = (code->data[i] & 1) != 0;
  return QrCode(width, std::move(modules));
}

std::string QrCode::svg() const {
  const int side = width_ + 2 * quietZone;
  std::string path;
  for (int y = 0; y < width_; ++y) {
    for (int x = 0; x < width_;) {
      if (!dark(x, y)) {
        ++x;
        continue;
      }
      // A run of dark modules in a row is one rectangle.
      int run = 1;
      while (x + run < width_ && dark(x + run, y)) ++run;
      const std::string length = std::to_string(run);
      path.append("M").append(std::to_string(x + quietZone)).append(" ").append(std::to_string(y + quietZone));
      path.append("h").append(length).append("v1h-").append(length).append("z");
      x += run;
    }
  }
  const std::string size = std::to_string(side);
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )";
  svg.append(size).append(" ").append(size).append(R"(" shape-rendering="crispEdges">)");
  svg.append(R"(<rect width=")").append(size).append(R"(" height=")").append(size).append(R"(" fill="#fff"/>)");
  svg.append(R"(<path fill="#000" d=")").append(path).append(R"("/></svg>)");
  return svg;
}

std::string QrCode::dataURL() const { return "data:image/svg+xml;base64," + Base64::encode(svg()); }

}  // namespace tavi
