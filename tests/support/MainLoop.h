#pragma once

#include <chrono>
#include <functional>

namespace tavi::test {

// Runs the default GLib main context until done() holds or the timeout expires; returns done().
bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace tavi::test
