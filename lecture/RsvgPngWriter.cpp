/*
 * Draws an SVG with librsvg onto a cairo surface in memory, encodes that surface as PNG into a
 * string and hands the string to writeFileAtomically. Reading, sizing, drawing and encoding all
 * come before that last step, so a failure in one of them returns before the target file is
 * touched.
 */
#include "lecture/RsvgPngWriter.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>

#include "base/FileWrite.h"
#include "platform/GObjectPtr.h"

namespace tavi {

namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextFree {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// The closure is the std::string passed to the stream call; cairo may deliver the PNG in several
// pieces, so each is appended.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool RsvgPngWriter::write(const std::string& svg, const std::filesystem::path& file, double scale) {
  if (!std::isfinite(scale) || scale <= 0) return false;
  GError* error = nullptr;
  auto handle = GObjectPtr<RsvgHandle>::adopt(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) {
    g_clear_error(&error);
    return false;
  }
  double width = 0, height = 0;
  // Checked before the cast to int: 800 units at scale 2 give 1600 pixels, 9000 are refused.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || width < 1 || height < 1 ||
      width * scale > 16384 || height * scale > 16384)
    return false;
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(height * scale))));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  {
    std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
    // Left unrounded to keep the proportions: 100.5 units at scale 1 draw 100.5 wide on a 101
    // pixel surface.
    const RsvgRectangle viewport{0, 0, width * scale, height * scale};
    const bool drawn = rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error);
    g_clear_error(&error);
    if (!drawn || cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return false;
  }
  std::string png;
  if (cairo_surface_write_to_png_stream(surface.get(), appendTo, &png) != CAIRO_STATUS_SUCCESS) return false;
  return writeFileAtomically(file, png);
}

}  // namespace tavi
