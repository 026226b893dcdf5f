#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavi::test {

// Runs a program to its end; what it printed, or nullopt when it could not run or failed.
std::optional<std::string> runTool(const std::vector<std::string>& argv);

// Spins the main loop until done() holds or the timeout expires, checking at least every few
// milliseconds even when no event arrives (done() may ask another program); returns done().
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The window manager's active window as xprop reads it from the root window; 0 for none.
unsigned long activeWindow();

// Asks the window manager to activate the window, as a pager does, and waits until it is active.
bool activate(unsigned long window);

// Moves the pointer there as a mouse would (XTEST), so that XInput 2 raw motion reports it:
// xdotool's mousemove warps the pointer, which makes no raw motion.
bool movePointer(int x, int y);

}  // namespace tavi::test
