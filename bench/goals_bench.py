"""Measures the costs that have goals, for this build and for an earlier one (TAVI_BASE_BUILD_DIR) in
the same run, and ends with one table: goal, the earlier build's figure, this build's figure.

Every application starts by a link, so the control window stays closed. Processor time and memory
count the application with its web and network processes. Run through scripts/bench-app.sh."""

import ctypes
import os
import statistics
import subprocess
import tempfile
import time

import integration_path  # noqa: F401  (puts tests/integration on the path)
from desktop import App, wait_until
from screen import CORNER, FPS, Recording, first_change
from music import music_folder
from proc import cpu_percent, family, memory_mb
from tray import Tray
from xclient import X11Client, XTest

SECONDS = float(os.environ.get("BENCH_SECONDS", "60"))
MEMORY_RUNS = int(os.environ.get("BENCH_MEMORY_RUNS", "5"))
LAUNCH_RUNS = int(os.environ.get("BENCH_LAUNCH_RUNS", "5"))
PRESSES = int(os.environ.get("BENCH_PRESSES", "10"))
SETTLE = 15  # seconds of counting before memory is read
# Idle is read once the launch's own work is over: WebKit collects the page's garbage and GLib's
# idle pool threads end within the first minute. The kernel counts processor time in 10 ms units,
# so the window is long enough for those units to resolve the goal.
IDLE_SETTLE = float(os.environ.get("BENCH_IDLE_SETTLE", "60"))
IDLE_SECONDS = float(os.environ.get("BENCH_IDLE_SECONDS", "180"))


class SetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong)]


class Marker(X11Client):
    """A small window in the capsule's corner whose colour this process changes straight through the
    X server: how late the recording sees a redraw that nothing of ours delays."""

    CW_BACK_PIXEL = 1 << 1
    CW_OVERRIDE_REDIRECT = 1 << 9
    COLOURS = (0xFFFF00, 0x0000FF)  # differing in blue, the channel the frame comparison samples

    def __init__(self):
        super().__init__()
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XCreateWindow.restype = ctypes.c_ulong
        self.x11.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                           ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_uint, ctypes.c_void_p,
                                           ctypes.c_ulong, ctypes.POINTER(SetWindowAttributes)]
        for name in ("XMapRaised", "XClearWindow", "XDestroyWindow"):
            getattr(self.x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        x, y, w, _ = CORNER
        attributes = SetWindowAttributes(background_pixel=self.COLOURS[0], override_redirect=1)
        self.window = self.x11.XCreateWindow(self.display, self.x11.XDefaultRootWindow(self.display),
                                             x + w - 120, y + 20, 100, 60, 0, 0, 1, None,
                                             self.CW_BACK_PIXEL | self.CW_OVERRIDE_REDIRECT,
                                             ctypes.byref(attributes))
        self.x11.XMapRaised(self.display, self.window)
        self.x11.XFlush(self.display)
        self.shown = 0

    def flip(self):
        self.shown = 1 - self.shown
        self.x11.XSetWindowBackground(self.display, self.window, self.COLOURS[self.shown])
        self.x11.XClearWindow(self.display, self.window)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XDestroyWindow(self.display, self.window)
        super().close()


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
        time.sleep(IDLE_SETTLE)
        idle = cpu_percent(family(app.proc.pid), IDLE_SECONDS)
        app.send("daveviduz://start?min=120")
        time.sleep(3)
        counting = cpu_percent(family(app.proc.pid), SECONDS)
    finally:
        app.stop()
    return idle, counting


def launch_times(build, runs):
    """From starting the program with a start link to the capsule seen drawn."""
    times = []
    for run in range(runs + 1):
        screen = Recording()
        app = App({"XDG_CACHE_HOME": CACHE}, program=os.path.join(build, "bin", "daveviduz"))
        try:
            first = screen.frames_so_far()
            app.start("daveviduz://start?min=30", wait_for_bus=False)
            wait_until(lambda: len(app.lecture()) >= 1)
            # A slow start draws the capsule well after the link ran.
            wait_until(lambda: first_change(screen.frames_read(), first) is not None, timeout=10, step=0.5)
        finally:
            frames = screen.stop()
            app.stop()
        change = first_change(frames, first) if first < len(frames) else None
        # The first start fills the caches.
        if change is not None and run > 0:
            times.append(change * 1000 / FPS)
        time.sleep(1)
    return times


def change_times(act, count):
    """Milliseconds from `act` to the first recorded frame that shows a change in the corner, each
    0.3 s after a whole second (clear of the capsule's own once-a-second redraw)."""
    times = []
    for _ in range(count):
        screen = Recording()
        time.sleep(1.3 - time.time() % 1)
        first = screen.frames_so_far()
        act()
        time.sleep(0.6)
        frames = screen.stop()
        # A minute more changes a digit or two: fewer pixels than the capsule appearing.
        change = first_change(frames, first, least=20) if first < len(frames) else None
        if change is not None and change * 1000 / FPS < 600:
            times.append(change * 1000 / FPS)
        time.sleep(0.5)
    return times


def reference_times(count):
    """The recording's own part of every time it measures: a window of another program redrawn in
    another colour."""
    marker = Marker()
    try:
        time.sleep(1)  # mapped and drawn before the first recording
        return change_times(marker.flip, count)
    finally:
        marker.close()


def press_times(build, presses):
    """From a shortcut press (Ctrl+Alt+1, a minute more) to the capsule seen redrawn. Each press comes
    0.3 s after a whole second, so the capsule's own once-a-second redraw is not taken for it."""
    keyboard = XTest()
    app = started(build, "daveviduz://start?min=30")
    try:
        wait_until(lambda: len(app.lecture()) >= 1)
        time.sleep(3)
        return change_times(lambda: keyboard.press("Control_L", "Alt_L", "1"), presses)
    finally:
        app.stop()
        keyboard.close()


def others_mapping_webkit(ours):
    """Processes outside ours that map WebKit's library: they take their share of its pages out of
    our PSS, which is why PSS moves from run to run on a shared machine."""
    count = 0
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) not in ours:
            try:
                with open(f"/proc/{entry}/maps") as f:
                    count += "libwebkit2gtk" in f.read()
            except OSError:
                pass
    return count


def memory_run(build, prepare=None, settle=SETTLE):
    """PSS with the capsule counting in a fresh application; also each process's share."""
    app = started(build, "daveviduz://start?min=120", prepare=prepare)
    try:
        time.sleep(settle)
        pids = family(app.proc.pid)
        figure = memory_mb(pids)
        figure["others"] = others_mapping_webkit(set(pids))
        return figure
    finally:
        app.stop()


def memory_beside_tray(build):
    """As memory_run, with a panel's tray on the bus: the item then only names its icon, where
    without a tray it draws one itself for an old-style tray."""
    tray = Tray()
    try:
        return memory_run(build)
    finally:
        tray.close()


def measure_all(builds):
    """Each measurement for every build in turn, so that they meet the same machine."""
    results = {label: {} for label, _ in builds}
    for label, build in builds:
        idle, counting = cpu(build)
        print(f"{label}: CPU: {idle:.3f} % idle, nothing shown, over {IDLE_SECONDS:.0f} s; {counting:.2f} % with "
              f"the capsule counting, over {SECONDS:.0f} s", flush=True)
        results[label]["idle"] = f"{idle:.3f} %"
        results[label]["counting"] = f"{counting:.2f} %"
    pss = {label: [] for label, _ in builds}
    for _ in range(MEMORY_RUNS):
        for label, build in builds:
            m = memory_run(build)
            pss[label].append(m["pss"])
            print(f"{label}: memory with the capsule counting: {m['text']}; {m['others']} other processes map "
                  "WebKit", flush=True)
    for label, build in builds:
        m = memory_beside_tray(build)
        print(f"{label}: memory with the capsule counting, a tray present: {m['text']}", flush=True)
        results[label]["tray"] = f"{m['pss']:.0f} MB"
    for label, build in builds:
        m = memory_run(build, prepare=music_folder, settle=25)
        print(f"{label}: memory with folder music playing: {m['text']}; {m['others']} other processes map WebKit",
              flush=True)
        p = pss[label]
        results[label]["memory"] = f"{min(p):.0f}-{max(p):.0f} MB ({len(p)} runs)"
        results[label]["music"] = f"{m['pss'] - statistics.median(p):+.0f} MB"
    for label, build in builds:
        launch = launch_times(build, LAUNCH_RUNS)
        print(f"{label}: start link to the capsule drawn (ms, frames at {FPS}/s): {launch}", flush=True)
        results[label]["launch"] = (f"median {statistics.median(launch):.0f}, max {max(launch):.0f} ms"
                                    if launch else "not seen")
    reference = reference_times(PRESSES)
    print(f"a window of another program redrawn, seen by the recording (ms): {reference}", flush=True)
    results["reference"] = (f"median {statistics.median(reference):.0f}, max {max(reference):.0f} ms"
                            if reference else "not seen")
    for label, build in builds:
        presses = press_times(build, PRESSES)
        print(f"{label}: shortcut to the capsule redrawn (ms, frames at {FPS}/s): {presses}", flush=True)
        results[label]["press"] = (f"median {statistics.median(presses):.0f}, max {max(presses):.0f} ms "
                                   f"({len(presses)} of {PRESSES})" if presses else "not seen")
    return results


GOALS = [
    ("idle", f"CPU, nothing shown ({IDLE_SECONDS:.0f} s after {IDLE_SETTLE:.0f} s, all our processes)", "<= 0.02 %"),
    ("counting", f"CPU, capsule counting ({SECONDS:.0f} s, all our processes)", "<= 0.2 %"),
    ("memory", "PSS, capsule counting, every run of five", "<= 150 MB"),
    ("tray", "PSS, capsule counting, a panel's tray present (one run)", "<= 150 MB"),
    ("music", "PSS added by folder music playing", "<= 20 MB"),
    ("launch", "start link to the capsule drawn", "<= 1000 ms"),
    ("press", "shortcut press to the capsule redrawn", "<= 50 ms"),
]


def main():
    this = os.environ.get("TAVI_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "build"))
    base = os.environ.get("TAVI_BASE_BUILD_DIR")
    builds = ([("before", base)] if base else []) + [("this build", this)]
    for label, build in builds:
        print(f"{label}: {build}", flush=True)
    results = measure_all(builds)
    rows = [("what", "goal", *(label for label, _ in builds))]
    for name, what, goal in GOALS:
        rows.append((what, goal, *(results[label][name] for label, _ in builds)))
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    print()
    for r in rows:
        print(" | ".join(cell.ljust(w) for cell, w in zip(r, widths)))
    print(f"\nThe recording's own part of the times above (a window of another program redrawn, {FPS} "
          f"frames a second): {results['reference']}")


if __name__ == "__main__":
    main()
