// Another X client that holds one global key combination, as a program that took the
// shortcut first would: grabs Ctrl+Alt+<key> on the root window, prints READY and keeps the
// grab until its standard input closes.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display || argc < 2) return 1;
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
  const unsigned locks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
  for (unsigned lock : locks)
    XGrabKey(display, code, ControlMask | Mod1Mask | lock, DefaultRootWindow(display), False,
             GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  std::puts("READY");
  std::fflush(stdout);
  char buffer[64];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  XCloseDisplay(display);
  return 0;
}
