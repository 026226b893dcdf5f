"""Measures the costs that have goals, for this build and for an earlier one (TAVI_BASE_BUILD_DIR) in
the same run, and ends with one table: goal, the earlier build's figure, this build's figure.

Every application starts by a link, so the control window stays closed. Processor time and memory
count the application with its web and network processes. Run through scripts/bench-app.sh."""

import ctypes
import ctypes.util
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "integration"))
from desktop import App, wait_until  # noqa: E402
from music import music_folder  # noqa: E402
from proc import cpu_percent, family, memory_mb  # noqa: E402

SECONDS = float(os.environ.get("BENCH_SECONDS", "60"))
MEMORY_RUNS = int(os.environ.get("BENCH_MEMORY_RUNS", "5"))
LAUNCH_RUNS = int(os.environ.get("BENCH_LAUNCH_RUNS", "5"))
PRESSES = int(os.environ.get("BENCH_PRESSES", "10"))
SETTLE = 15  # seconds of counting before memory is read
REGION = (800, 0, 480, 200)  # the capsule's corner of the 1280x800 harness display
FPS = 50


class Keyboard:
    """Presses keys through XTEST from this process, so a press is dated by the moment it is sent
    rather than by a helper program's start."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        assert self.display, "no X display"

    def press(self, *names):
        codes = [self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(n.encode())) for n in names]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Screen:
    """A 50-frames-a-second recording of the capsule's corner; frames are numbered from its start."""

    def __init__(self):
        x, y, w, h = REGION
        self.frame_bytes = w * h * 4
        self.tmp = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.tmp.name, "screen.raw")
        self.proc = subprocess.Popen(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-framerate", str(FPS),
                                      "-video_size", f"{w}x{h}", "-i", f"{os.environ['DISPLAY']}+{x},{y}",
                                      "-f", "rawvideo", "-pix_fmt", "bgra", self.path])
        wait_until(lambda: self.frames_so_far() > 10)

    def frames_so_far(self):
        return os.path.getsize(self.path) // self.frame_bytes if os.path.exists(self.path) else 0

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        with open(self.path, "rb") as f:
            data = f.read()
        self.tmp.cleanup()
        n = self.frame_bytes
        return [data[i:i + n] for i in range(0, len(data) - n + 1, n)]


def first_change(frames, first):
    """Frames from `first` to the first one that differs visibly from it, or None."""
    base = frames[first]
    for i in range(first + 1, len(frames)):
        if sum(1 for a, b in zip(frames[i][::16], base[::16]) if abs(a - b) > 24) > 200:
            return i - first
    return None


# One cache folder for every application the benchmark starts, as on a computer where the program
# ran before: fonts, GStreamer's plugin registry and Mesa's shaders are found, not rebuilt.
CACHE = tempfile.mkdtemp(prefix="tavi-bench-cache-")


def started(build, *links, env=None, prepare=None):
    app = App({"XDG_CACHE_HOME": CACHE, **(env or {})}, program=os.path.join(build, "bin", "daveviduz"))
    if prepare:
        prepare(app)
    return app.start(*links)


def cpu(build):
    """Idle with nothing shown, then with the capsule counting."""
    app = started(build, "daveviduz://finish")
    try:
        time.sleep(5)
        idle = cpu_percent(family(app.proc.pid), SECONDS)
        app.send("daveviduz://start?min=120")
        time.sleep(3)
        counting = cpu_percent(family(app.proc.pid), SECONDS)
    finally:
        app.stop()
    return idle, counting


def memory(build, runs, prepare=None, settle=SETTLE):
    """PSS with the capsule counting, one fresh application per run; also each process's share."""
    figures = []
    for _ in range(runs):
        app = started(build, "daveviduz://start?min=120", prepare=prepare)
        try:
            time.sleep(settle)
            figures.append(memory_mb(family(app.proc.pid)))
        finally:
            app.stop()
    return figures


def launch_times(build, runs):
    """From starting the program with a start link to the capsule seen drawn."""
    times = []
    for run in range(runs + 1):
        screen = Screen()
        app = App({"XDG_CACHE_HOME": CACHE}, program=os.path.join(build, "bin", "daveviduz"))
        try:
            first = screen.frames_so_far()
            app.start("daveviduz://start?min=30", wait_for_bus=False)
            wait_until(lambda: len(app.lecture()) >= 1)
            time.sleep(1.5)
        finally:
            frames = screen.stop()
            app.stop()
        change = first_change(frames, first) if first < len(frames) else None
        # The first start fills the caches.
        if change is not None and run > 0:
            times.append(change * 1000 / FPS)
        time.sleep(1)
    return times


def press_times(build, presses):
    """From a shortcut press (Ctrl+Alt+1, a minute more) to the capsule seen redrawn. Each press comes
    0.3 s after a whole second, so the capsule's own once-a-second redraw is not taken for it."""
    times = []
    keyboard = Keyboard()
    app = started(build, "daveviduz://start?min=30")
    try:
        wait_until(lambda: len(app.lecture()) >= 1)
        time.sleep(3)
        for _ in range(presses):
            screen = Screen()
            time.sleep(1.3 - time.time() % 1)
            first = screen.frames_so_far()
            keyboard.press("Control_L", "Alt_L", "1")
            time.sleep(0.6)
            frames = screen.stop()
            change = first_change(frames, first) if first < len(frames) else None
            if change is not None and change * 1000 / FPS < 600:
                times.append(change * 1000 / FPS)
            time.sleep(0.5)
    finally:
        app.stop()
        keyboard.close()
    return times


def measure(build, label):
    print(f"--- {label}: {build}", flush=True)
    idle, counting = cpu(build)
    print(f"CPU over {SECONDS:.0f} s: {idle:.2f} % idle, nothing shown; {counting:.2f} % with the capsule counting",
          flush=True)
    mem = memory(build, MEMORY_RUNS)
    for m in mem:
        print("memory with the capsule counting: " + m["text"], flush=True)
    music = memory(build, 1, prepare=music_folder, settle=25)[0]
    print("memory with folder music playing: " + music["text"], flush=True)
    launch = launch_times(build, LAUNCH_RUNS)
    print(f"start link to the capsule drawn (ms, frames at {FPS}/s): {launch}", flush=True)
    presses = press_times(build, PRESSES)
    print(f"shortcut to the capsule redrawn (ms, frames at {FPS}/s): {presses}", flush=True)
    pss = [m["pss"] for m in mem]
    return {
        "idle": f"{idle:.2f} %",
        "counting": f"{counting:.2f} %",
        "memory": f"{min(pss):.0f}-{max(pss):.0f} MB ({len(pss)} runs)",
        "music": f"+{music['pss'] - statistics.median(pss):.0f} MB",
        "launch": f"median {statistics.median(launch):.0f}, max {max(launch):.0f} ms" if launch else "not seen",
        "press": (f"median {statistics.median(presses):.0f}, max {max(presses):.0f} ms ({len(presses)} of {PRESSES})"
                  if presses else "not seen"),
    }


GOALS = [
    ("idle", "CPU, nothing shown (60 s, all our processes)", "<= 0.02 %"),
    ("counting", "CPU, capsule counting (60 s, all our processes)", "<= 0.2 %"),
    ("memory", "PSS, capsule counting, every run of five", "<= 150 MB"),
    ("music", "PSS added by folder music playing", "<= 20 MB"),
    ("launch", "start link to the capsule drawn", "<= 1000 ms"),
    ("press", "shortcut press to the capsule redrawn", "<= 50 ms"),
]


def main():
    this = os.environ.get("TAVI_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "build"))
    base = os.environ.get("TAVI_BASE_BUILD_DIR")
    results = []
    if base:
        results.append(measure(base, "before"))
    results.append(measure(this, "this build"))
    rows = [("what", "goal", "before" if base else "", "this build")]
    for name, what, goal in GOALS:
        rows.append((what, goal, results[0][name] if base else "", results[-1][name]))
    widths = [max(len(r[i]) for r in rows) for i in range(4)]
    print()
    for r in rows:
        print(" | ".join(cell.ljust(w) for cell, w in zip(r, widths)))


if __name__ == "__main__":
    main()
