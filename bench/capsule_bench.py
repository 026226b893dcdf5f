"""Measures the capsule on the headless desktop: CPU and memory of the application with its
web processes while a practice counts, and the time from a link to the capsule showing the new
state (read from a 50-frames-a-second screen recording). Run through scripts/bench-app.sh."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "integration"))
from desktop import App, wait_until  # noqa: E402
from proc import cpu_percent, family, pss_mb  # noqa: E402

SECONDS = float(os.environ.get("BENCH_SECONDS", "60"))
REGION = (800, 0, 480, 200)  # the capsule's corner of the 1280x800 harness display
FPS = 50


def frames_changed_after(path, frame_bytes, first):
    with open(path, "rb") as f:
        data = f.read()
    frames = [data[i:i + frame_bytes] for i in range(0, len(data) - frame_bytes + 1, frame_bytes)]
    base = frames[first]
    for i in range(first + 1, len(frames)):
        changed = sum(1 for a, b in zip(frames[i][::16], base[::16]) if abs(a - b) > 24)
        if changed > 200:
            return i - first
    return None


def link_to_screen(app, link):
    x, y, w, h = REGION
    frame_bytes = w * h * 4
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "screen.raw")
        rec = subprocess.Popen(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-framerate", str(FPS),
                                "-video_size", f"{w}x{h}", "-i", f"{os.environ['DISPLAY']}+{x},{y}",
                                "-f", "rawvideo", "-pix_fmt", "bgra", raw])
        wait_until(lambda: os.path.exists(raw) and os.path.getsize(raw) > 10 * frame_bytes)
        first = os.path.getsize(raw) // frame_bytes
        app.send(link)
        time.sleep(1.0)
        rec.terminate()
        rec.wait()
        frames = frames_changed_after(raw, frame_bytes, first)
    return None if frames is None else frames * 1000 / FPS


def main():
    app = App().start_behind_slides()
    try:
        app.ready()
        app.send("daveviduz://start?min=120")
        time.sleep(3)
        pids = family(app.proc.pid)
        cpu = cpu_percent(pids, SECONDS)
        print(f"CPU of the application and its {len(pids) - 1} helper processes while the capsule "
              f"counts, over {SECONDS:.0f} s: {cpu:.2f} % of one core")
        print(f"memory (PSS) of the application and its helper processes: {pss_mb(family(app.proc.pid)):.0f} MB")
        times = []
        for minutes in (30, 60, 90, 20, 45):
            t = link_to_screen(app, f"daveviduz://start?min={minutes}")
            if t is not None:
                times.append(t)
        print(f"link to the capsule showing it (ms, frames at {FPS}/s, {len(times)} runs): "
              + (f"median {statistics.median(times):.0f}, max {max(times):.0f}" if times else "no change seen"))
    finally:
        app.stop()


if __name__ == "__main__":
    main()
