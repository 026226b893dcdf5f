"""Measures the capsule on the headless desktop: CPU and memory of the application with its
web processes while a practice counts, and the time from a link to the capsule showing the new
state (read from a 50-frames-a-second screen recording). Run through scripts/bench-app.sh."""

import os
import statistics
import time

import integration_path  # noqa: F401  (puts tests/integration on the path)
from desktop import App, point_at, wait_until
from proc import cpu_percent, family, pss_mb
from screen import CORNER, FPS, Recording, changed_box, differing, first_change, grab, settled_since, \
    steady_grab

SECONDS = float(os.environ.get("BENCH_SECONDS", "60"))


def link_to_screen(app, link):
    recording = Recording()
    first = recording.frames_so_far()
    app.send(link)
    time.sleep(1.0)
    frames = first_change(recording.stop(), first)
    return None if frames is None else frames * 1000 / FPS


def leave_to_bar_gone(centre):
    """Frames from the pointer leaving the hovered capsule to the first frame from which the corner
    shows the capsule at rest, or None when the bar never went. The capsule stays hovered for the
    hover grace (0.4 s, 20 frames) after the pointer left; what follows is the redraw."""
    resting = steady_grab(CORNER)
    point_at(*centre)
    if not wait_until(lambda: differing(resting, grab(CORNER)) > 500, timeout=10):
        return None
    steady_grab(CORNER)
    recording = Recording()
    first = recording.frames_so_far()
    point_at(100, 700)
    time.sleep(1.0)
    frames = recording.stop()
    gone = wait_until(lambda: differing(resting, grab(CORNER)) < 50, timeout=2)
    return settled_since(frames, first) if gone else None


def main():
    empty = steady_grab(CORNER)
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
        box = changed_box(empty, steady_grab(CORNER))
        centre = (CORNER[0] + box[0] + box[2] // 2, CORNER[1] + box[1] + box[3] // 2)
        leaves = [leave_to_bar_gone(centre) for _ in range(5)]
        seen = [n for n in leaves if n is not None]
        print(f"pointer off the capsule to the bar gone (frames at {FPS}/s, {len(seen)} of {len(leaves)} runs): "
              + (f"median {statistics.median(seen)}, max {max(seen)}" if seen else "the bar stayed"))
    finally:
        app.stop()


if __name__ == "__main__":
    main()
