"""Measures the application while folder music plays with a practice: CPU of the application
and its helper processes, and their memory. Run through scripts/bench-app.sh."""

import os
import time

import integration_path  # noqa: F401  (puts tests/integration on the path)
from desktop import App
from music import music_folder
from proc import cpu_percent, family, pss_mb

SECONDS = float(os.environ.get("BENCH_SECONDS", "60"))


def main():
    app = App()
    music_folder(app)
    app.start()
    try:
        app.ready()
        app.send("daveviduz://start?min=120")
        time.sleep(25)  # past the fade-in
        pids = family(app.proc.pid)
        cpu = cpu_percent(pids, SECONDS)
        print(f"CPU of the application and its {len(pids) - 1} helper processes while folder music plays "
              f"with a practice, over {SECONDS:.0f} s: {cpu:.2f} % of one core")
        print(f"memory (PSS) of the application and its helper processes: {pss_mb(family(app.proc.pid)):.0f} MB")
    finally:
        app.stop()


if __name__ == "__main__":
    main()
