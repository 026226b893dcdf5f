"""Measures the running application on the headless desktop: CPU while idle and while a
practice runs, the time from a second process with a link to the lecture-log line, and the
end sound's onset after the end. Run through scripts/bench-app.sh."""

import os
import statistics
import time

import integration_path  # noqa: F401  (puts tests/integration on the path)
from desktop import App, Recorder, wait_until
from proc import cpu_percent, family
from sound import first_sound, read_mono

SECONDS = float(os.environ.get("BENCH_SECONDS", "60"))


def link_latency(app, runs=20):
    app.send("daveviduz://start?min=60")
    wait_until(lambda: len(app.lecture()) == 1)
    time.sleep(2.5)  # past the merge window, so every +1 writes a line
    times = []
    for i in range(runs):
        count = len(app.lecture())
        start = time.monotonic()
        app.send("daveviduz://adjust?min=1")
        wait_until(lambda: len(app.lecture()) > count, step=0.001)
        times.append((time.monotonic() - start) * 1000)
        time.sleep(0.1)
    return times


def recording_origin(path):
    """The moment the recording's first sample was taken: parec writes as it records, so
    the first growth of the file, less what it already held, dates sample zero."""
    wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, step=0.0005)
    size = os.path.getsize(path)
    wait_until(lambda: os.path.getsize(path) > size, step=0.0005)
    return time.monotonic(), os.path.getsize(path)


def end_sound_onset(app):
    path = os.path.join(app.home, "end.wav")
    recorder = Recorder(path)
    seen_at, seen_size = recording_origin(path)
    app.send("daveviduz://start?min=1")
    wait_until(lambda: "end" in app.cues(), timeout=10, step=0.001)
    end_seen = time.monotonic()
    time.sleep(1.5)
    recorder.stop()
    rate, samples = read_mono(path)
    header = os.path.getsize(path) - len(samples) * 4  # 16-bit stereo frames
    rec_start = seen_at - (seen_size - header) / (rate * 4)
    onset = first_sound(samples)
    return None if onset is None else (rec_start + onset / rate - end_seen) * 1000


def main():
    app = App().start_behind_slides()
    try:
        app.ready()
        time.sleep(3)
        # The application with its web and network processes.
        print(f"CPU idle, nothing shown, over {SECONDS:.0f} s: "
              f"{cpu_percent(family(app.proc.pid), SECONDS):.2f} % of one core")
        app.send("daveviduz://start?min=120")
        time.sleep(3)
        print(f"CPU while a practice runs (the capsule counting) over {SECONDS:.0f} s: "
              f"{cpu_percent(family(app.proc.pid), SECONDS):.2f} % of one core")
        app.send("daveviduz://finish")
        t = link_latency(app)
        print(f"link to lecture-log line (ms, {len(t)} runs): median {statistics.median(t):.1f}, "
              f"min {min(t):.1f}, max {max(t):.1f}")
    finally:
        app.stop()
    fast = App({"TAVI_TIMESCALE": "60"}).start_behind_slides()
    try:
        fast.ready()
        onset = end_sound_onset(fast)
        print("end sound onset after the end line was seen: "
              + ("no sound" if onset is None else f"{onset:.0f} ms (recording dated by its growth; ±20 ms)"))
    finally:
        fast.stop()


if __name__ == "__main__":
    main()
