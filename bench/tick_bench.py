"""Measures how long after the whole minute the end of a practice is published: the lecture-log
line of the end, watched every millisecond, against the minute it names. Five ends at normal
speed (each practice lasts one to two minutes). Run through scripts/bench-app.sh."""

import calendar
import json
import os
import statistics
import time

import integration_path  # noqa: F401  (puts tests/integration on the path)
from desktop import App, wait_until

RUNS = int(os.environ.get("BENCH_ENDS", "5"))


def end_lag(app):
    app.clear_lecture()
    app.send("daveviduz://start?min=1")
    path = os.path.join(app.support, "lecture-log.jsonl")
    while True:
        try:
            with open(path) as f:
                text = f.read()
        except FileNotFoundError:
            text = ""
        if '"cue":"end"' in text:
            seen = time.time()
            break
        time.sleep(0.001)
    end = next(json.loads(line) for line in text.splitlines() if '"cue":"end"' in line)
    minute = calendar.timegm(time.strptime(end["at"], "%Y-%m-%dT%H:%M:%SZ"))
    return (seen - minute) * 1000


def main():
    app = App().start()
    try:
        app.ready()
        lags = [end_lag(app) for _ in range(RUNS)]
        print(f"end published after the minute (ms, {len(lags)} ends): median {statistics.median(lags):.0f}, "
              f"max {max(lags):.0f}")
    finally:
        app.stop()


if __name__ == "__main__":
    main()
