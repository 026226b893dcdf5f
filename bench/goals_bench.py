"""Measures the costs that have goals, for this build and for an earlier one (TAVI_BASE_BUILD_DIR) in
the same run, and ends with one table: goal, the earlier build's figure, this build's figure.

Every application starts by a link, so the control window stays closed. Processor time and memory
count the application with its web and network processes. Run through scripts/bench-app.sh."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "integration"))
from desktop import App, key, wait_until  # noqa: E402
from music import music_folder  # noqa: E402
from proc import cpu_percent, family, memory_mb  # noqa: E402

SECONDS = float(os.environ.get("BENCH_SECONDS", "60"))
MEMORY_RUNS = int(os.environ.get("BENCH_MEMORY_RUNS", "5"))
LAUNCH_RUNS = int(os.environ.get("BENCH_LAUNCH_RUNS", "5"))
PRESSES = int(os.environ.get("BENCH_PRESSES", "10"))
SETTLE = 15  # seconds of counting before memory is read
REGION = (800, 0, 480, 200)  # the capsule's corner of the 1280x800 harness display
FPS = 50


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


def started(build, *links, env=None, prepare=None):
    app = App(env, program=os.path.join(build, "bin", "daveviduz"))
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
    for _ in range(runs):
        screen = Screen()
        app = App(program=os.path.join(build, "bin", "daveviduz"))
        try:
            first = screen.frames_so_far()
            app.start("daveviduz://start?min=30", wait_for_bus=False)
            wait_until(lambda: len(app.lecture()) >= 1)
            time.sleep(1.5)
        finally:
            frames = screen.stop()
            app.stop()
        change = first_change(frames, first) if first < len(frames) else None
        if change is not None:
            times.append(change * 1000 / FPS)
        time.sleep(1)
    return times


def press_times(build, presses):
    """From a shortcut press (Ctrl+Alt+1, a minute more) to the capsule seen redrawn. Each press comes
    0.3 s after a whole second, so the capsule's own once-a-second redraw is not taken for it."""
    times = []
    app = started(build, "daveviduz://start?min=30")
    try:
        wait_until(lambda: len(app.lecture()) >= 1)
        time.sleep(3)
        for _ in range(presses):
            screen = Screen()
            time.sleep(1.3 - time.time() % 1)
            first = screen.frames_so_far()
            key("ctrl+alt+1")
            time.sleep(0.6)
            frames = screen.stop()
            change = first_change(frames, first) if first < len(frames) else None
            if change is not None and change * 1000 / FPS < 600:
                times.append(change * 1000 / FPS)
            time.sleep(0.5)
    finally:
        app.stop()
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
