#pragma once

#include <gdk/gdk.h>

#include <vector>

namespace tavi {

// The 32-bit items of a window property of the given type (windows, atoms, cardinals), as Xlib
// hands them over; empty when the window, the property or that type is missing.
std::vector<unsigned long> windowProperty32(GdkDisplay* display, unsigned long window, const char* name,
                                            unsigned long type);

}  // namespace tavi
