"""Measures the control window on the headless desktop: memory of every process of ours with
the capsule counting and the window open, processor time while the window is open and pushing
its state, the time from Ctrl+Alt+M to the window shown with its page, and how often the tray
menu is rebuilt while a practice counts. Run through scripts/bench-app.sh."""

import os
import statistics
import subprocess
import tempfile
import time

import integration_path  # noqa: F401  (puts tests/integration on the path)
from desktop import App, key, wait_until
from proc import cpu_percent, family, pss_mb

SECONDS = float(os.environ.get("BENCH_SECONDS", "60"))
TITLE = "^타비 타이머$"


def control_windows():
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE], capture_output=True, text=True)
    return r.stdout.split()


def page_drawn(window):
    """The window shows more than its empty background: the page has drawn."""
    r = subprocess.run(["import", "-window", window, "-colorspace", "gray", "-format", "%[fx:standard_deviation]",
                        "info:"], capture_output=True, text=True)
    try:
        return float(r.stdout.strip() or 0) > 0.02
    except ValueError:
        return False


def open_times(runs=10):
    """Ctrl+Alt+M to the window mapped, and to its page seen drawn (a screenshot each time)."""
    mapped, drawn = [], []
    for _ in range(runs):
        key("ctrl+w")
        wait_until(lambda: not control_windows())
        time.sleep(0.5)
        start = time.monotonic()
        key("ctrl+alt+m")
        if not wait_until(control_windows, step=0.002):
            continue
        mapped.append((time.monotonic() - start) * 1000)
        window = control_windows()[0]
        if wait_until(lambda: page_drawn(window), step=0.0):
            drawn.append((time.monotonic() - start) * 1000)
    return mapped, drawn


def tray_rebuilds(seconds):
    """LayoutUpdated signals of the tray menu on the session bus over `seconds`."""
    monitor = subprocess.Popen(["dbus-monitor", "--session", "interface='com.canonical.dbusmenu',member='LayoutUpdated'"],
                               stdout=subprocess.PIPE, text=True)
    time.sleep(seconds)
    monitor.terminate()
    out, _ = monitor.communicate(timeout=5)
    return sum(1 for line in out.splitlines() if "member=LayoutUpdated" in line)


def main():
    # One plugin registry for the whole run: a private cache folder would make GStreamer rebuild it
    # at every launch, which under load holds the launch for many seconds.
    os.environ.setdefault("GST_REGISTRY", os.path.join(tempfile.gettempdir(), "tavi-bench-gst-registry.bin"))
    app = App().start()
    try:
        app.ready()
        assert wait_until(control_windows), "no control window"
        app.send("daveviduz://start?min=120")
        time.sleep(5)
        print(f"memory (PSS) of the application and its helper processes, capsule counting and the window open: "
              f"{pss_mb(family(app.proc.pid)):.0f} MB (goal <= 200)")
        cpu = cpu_percent(family(app.proc.pid), SECONDS)
        print(f"CPU while the window is open and pushing, over {SECONDS:.0f} s: {cpu:.2f} % of one core (goal <= 1)")
        rebuilds = tray_rebuilds(SECONDS)
        print(f"tray menu rebuilds while a practice counts: {rebuilds} in {SECONDS:.0f} s (goal <= 1 per second)")
        mapped, drawn = open_times()
        if mapped:
            print(f"Ctrl+Alt+M to the window mapped (ms, {len(mapped)} runs): median {statistics.median(mapped):.0f}, "
                  f"max {max(mapped):.0f}")
        if drawn:
            print(f"Ctrl+Alt+M to the page seen drawn (ms, a screenshot per look, so an upper bound): median "
                  f"{statistics.median(drawn):.0f}, max {max(drawn):.0f} (goal <= 300)")
    finally:
        app.stop()


if __name__ == "__main__":
    main()
