"""Measures the capsule on the headless desktop: CPU and memory of the application with its
web processes while a practice counts, and the time from a link to the capsule showing the new
state (read from a 50-frames-a-second screen recording). Run through scripts/bench-app.sh."""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "integration"))
from desktop import App  # noqa: E402
from proc import cpu_percent, family, pss_mb  # noqa: E402
from screen import FPS, Recording, first_change  # noqa: E402

SECONDS = float(os.environ.get("BENCH_SECONDS", "60"))


def link_to_screen(app, link):
    recording = Recording()
    first = recording.frames_so_far()
    app.send(link)
    time.sleep(1.0)
    frames = first_change(recording.stop(), first)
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
