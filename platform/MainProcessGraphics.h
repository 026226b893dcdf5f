#pragma once

#include <cstdlib>

// The main process draws its windows with cairo and shows what the web process draws; it needs
// no GPU driver. Mesa's driver brings its compiler, tens of MB in every process that loads it, so
// it is kept to the web process.
namespace tavi::mainProcessGraphics {

// Read by the EGL dispatch library once, at its first use: naming no vendor there loads none.
inline constexpr const char* vendorsVariable = "__EGL_VENDOR_LIBRARY_FILENAMES";
inline constexpr const char* noVendors = "/dev/null";

// In the launcher, before any thread starts (the environment is not safe to change beside one).
// What the user set is left as it is.
inline void keepDriversOut() {
  setenv("GDK_GL", "disable", 0);
  setenv(vendorsVariable, noVendors, 0);
}

// Once GTK is up and before the first web process starts: this process's EGL settles on no
// driver for good, and the processes it starts find the drivers again. Does nothing unless
// keepDriversOut chose for this process.
void settle();

}  // namespace tavi::mainProcessGraphics
