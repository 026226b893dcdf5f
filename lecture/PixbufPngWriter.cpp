#include "lecture/PixbufPngWriter.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>

#include "base/FileWrite.h"
#include "platform/GObjectPtr.h"
#include "platform/Signal.h"

namespace tavi {

namespace {

constexpr double kLargestSide = 16384;

// The picture's own size times the scale, or nothing when that is no picture a file could hold.
bool scaledSize(int width, int height, double scale, int& outWidth, int& outHeight) {
  if (width < 1 || height < 1 || width * scale > kLargestSide || height * scale > kLargestSide) return false;
  outWidth = static_cast<int>(std::ceil(width * scale));
  outHeight = static_cast<int>(std::ceil(height * scale));
  return true;
}

}  // namespace

bool PixbufPngWriter::write(const std::string& svg, const std::filesystem::path& file, double scale) {
  if (!std::isfinite(scale) || scale <= 0) return false;
  auto loader = GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", nullptr));
  if (!loader) return false;
  bool fits = false;
  const auto sized = connectSignal(loader.get(), "size-prepared", [&](GdkPixbufLoader* self, int width, int height) {
    int scaledWidth = 1, scaledHeight = 1;
    fits = scaledSize(width, height, scale, scaledWidth, scaledHeight);
    // A picture too large is drawn at one pixel and dropped.
    gdk_pixbuf_loader_set_size(self, scaledWidth, scaledHeight);
  });
  GError* error = nullptr;
  bool read = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(svg.data()), svg.size(), &error);
  g_clear_error(&error);
  // Closed in every case: a loader left open complains when it goes.
  read = gdk_pixbuf_loader_close(loader.get(), &error) && read;
  g_clear_error(&error);
  GdkPixbuf* picture = read && fits ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (!picture) return false;
  gchar* buffer = nullptr;
  gsize length = 0;
  if (!gdk_pixbuf_save_to_buffer(picture, &buffer, &length, "png", &error, nullptr)) {
    g_clear_error(&error);
    return false;
  }
  const std::string png(buffer, length);
  g_free(buffer);
  return writeFileAtomically(file, png);
}

}  // namespace tavi
