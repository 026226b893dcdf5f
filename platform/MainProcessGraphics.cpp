#include "platform/MainProcessGraphics.h"

#include <EGL/egl.h>

#include <cstring>

namespace tavi::mainProcessGraphics {

void settle() {
  const char* vendors = std::getenv(vendorsVariable);
  if (!vendors || std::strcmp(vendors, noVendors) != 0) return;
  // The first question asked of the dispatch library makes it choose its vendors.
  eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  unsetenv(vendorsVariable);
  // GDK read it when the display opened.
  if (const char* gl = std::getenv("GDK_GL"); gl && std::strcmp(gl, "disable") == 0) unsetenv("GDK_GL");
}

}  // namespace tavi::mainProcessGraphics
