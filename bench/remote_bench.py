"""The phone remote's costs: with it off, no network socket of ours is open and idle processor time
is as before; with it on and one phone following, idle processor time, the time from a command sent
the way the phone page sends it to the capsule seen redrawn, and the size of the phone page.

All traffic stays on loopback. Run through scripts/harness.sh (see scripts/bench-app.sh)."""

import http.client
import json
import os
import re
import statistics
import threading
import time
import urllib.parse

import integration_path  # noqa: F401  (puts tests/integration on the path)
from desktop import App, wait_until
from goals_bench import IDLE_SECONDS, IDLE_SETTLE, change_times, reference_times
from proc import cpu_percent, family

PRESSES = int(os.environ.get("BENCH_PRESSES", "10"))
GOAL_IDLE_ON = 0.05
GOAL_COMMAND_MS = 150
GOAL_PAGE_BYTES = 50 * 1024


def tcp_sockets(pid):
    """The TCP sockets the process holds, any state: their inodes matched in the kernel's tables."""
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for line in f:
                    fields = line.split()
                    if fields[9] in inodes:
                        found.append((table, fields[1], fields[3]))
        except OSError:
            pass
    return found


class Phone:
    """What the phone page does on loopback: follows the event stream, sends commands."""

    def __init__(self, link):
        parsed = urllib.parse.urlsplit(link)
        self.port, self.token = parsed.port, parsed.fragment
        self.events = 0
        self.stream = http.client.HTTPConnection("127.0.0.1", self.port, timeout=120)
        self.stream.request("GET", "/api/events", headers=self.auth())
        response = self.stream.getresponse()
        assert response.status == 200, response.status
        self.thread = threading.Thread(target=self.follow, args=(response,), daemon=True)
        self.thread.start()

    def auth(self):
        return {"Authorization": "Bearer " + self.token}

    def follow(self, response):
        try:
            for line in response:
                if line.startswith(b"data:"):
                    self.events += 1
        # Closing the stream ends the loop from another thread, mid-read.
        except (OSError, ValueError, AttributeError):
            pass

    def command(self, action, value=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.request("POST", "/api/command", body=json.dumps({"a": action, "v": value}),
                               headers={**self.auth(), "Content-Type": "application/json"})
            response = connection.getresponse()
            response.read()
            return response.status
        finally:
            connection.close()

    def page_bytes(self):
        total = 0
        for path in ("/", "/remote.js", "/remote.css"):
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
            connection.request("GET", path)
            response = connection.getresponse()
            body = response.read()
            assert response.status == 200, (path, response.status)
            total += len(body)
            connection.close()
        return total

    def close(self):
        self.stream.close()


def remote_link(app):
    result = app.send("--remote")
    match = re.search(r"http://\S+", result.stdout.decode())
    assert result.returncode == 0 and match, result
    return match.group(0)


def main():
    app = App()
    app.start(app.scheme + "://finish")
    try:
        pid = app.proc.pid
        time.sleep(IDLE_SETTLE)
        off_sockets = tcp_sockets(pid)
        idle_off = cpu_percent(family(pid), IDLE_SECONDS)
        print(f"remote off: TCP sockets {off_sockets}; CPU {idle_off:.3f} % idle over {IDLE_SECONDS:.0f} s",
              flush=True)
        phone = Phone(remote_link(app))
        try:
            assert wait_until(lambda: phone.events >= 1), "the stream sent no first event"
            page = phone.page_bytes()
            time.sleep(5)
            idle_on = cpu_percent(family(pid), IDLE_SECONDS)
            print(f"remote on, one phone following: CPU {idle_on:.3f} % idle over {IDLE_SECONDS:.0f} s; "
                  f"phone page {page} bytes", flush=True)
            assert phone.command("start", {"min": 30}) == 200
            assert wait_until(lambda: len(app.lecture()) >= 1)
            time.sleep(3)
            reference = reference_times(PRESSES)
            commands = change_times(lambda: phone.command("adjust", 1), PRESSES)
        finally:
            phone.close()
    finally:
        app.stop()
    print(f"a window of another program redrawn, seen by the recording (ms): {reference}")
    print(f"phone command to the capsule redrawn (ms): {commands}")
    rows = [
        ("TCP sockets with the remote off", "none", str(len(off_sockets))),
        (f"CPU idle, remote off ({IDLE_SECONDS:.0f} s)", "unchanged", f"{idle_off:.3f} %"),
        (f"CPU idle, remote on, one phone following ({IDLE_SECONDS:.0f} s)", f"<= {GOAL_IDLE_ON} %",
         f"{idle_on:.3f} %"),
        ("phone command to capsule redrawn", f"<= {GOAL_COMMAND_MS} ms",
         f"median {statistics.median(commands):.0f}, max {max(commands):.0f} ms ({len(commands)} of {PRESSES})"
         if commands else "not seen"),
        ("recording's own latency", "", f"median {statistics.median(reference):.0f} ms" if reference else "-"),
        ("phone page (/, remote.js, remote.css)", f"< {GOAL_PAGE_BYTES} bytes", f"{page} bytes"),
    ]
    width = max(len(r[0]) for r in rows)
    print()
    for what, goal, figure in rows:
        print(f"{what:<{width}}  {goal:<12}  {figure}")


if __name__ == "__main__":
    main()
