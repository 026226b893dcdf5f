"""Drills of what goes wrong in a classroom, run against the real application on the headless
desktop (scripts/drills.sh). Each drill prints one row: what was done, how often, what was lost.
Exits non-zero when anything was lost."""

import http.server
import json
import os
import re
import signal
import subprocess
import sys
import threading
import time

from desktop import App, point_at, wait_until
from screen import CORNER, FPS, Recording, differing, frames_differ, grab, settled_since
from test_capsule import web_processes

ROWS = []


def row(name, done, times, lost):
    ROWS.append((name, done, times, lost))
    print(f"| {name} | {done} | {times} | {lost or 'nothing'} |", flush=True)


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def three_hour_practice():
    """180 minutes at sixty times the speed: every cue once at its minute, memory flat."""
    app = App({"TAVI_TIMESCALE": "60"})
    try:
        app.start_behind_slides().ready()
        app.send("daveviduz://start?min=180&label=drill")
        wait_until(lambda: app.cues() == ["start"])
        # The pages finish loading some 15 s of wall-clock time after the start, a quarter hour of
        # this practice: the first minute of a real one comes after that. Measured from there.
        time.sleep(20)
        pids = [app.proc.pid] + web_processes(app.proc.pid)
        first = {p: rss_kb(p) for p in pids}
        # The last minute: five minutes (five seconds) after the five-minute warning, less one.
        wait_until(lambda: "warn5" in app.cues(), timeout=240, step=0.05)
        time.sleep(4.2)
        last = {p: rss_kb(p) for p in pids}
        done = wait_until(lambda: "end" in app.cues(), timeout=60, step=0.5)
        lines = app.lecture()
        lost = []
        if not done:
            lost.append("no end within 4 minutes")
        cues = [line["cue"] for line in lines]
        if cues != ["start", "warn10", "warn5", "end"]:
            lost.append(f"cues {cues}")
        else:
            at = {line["cue"]: line["at"] for line in lines}
            stamp = lambda s: time.mktime(time.strptime(s[:19], "%Y-%m-%dT%H:%M:%S"))
            for cue, before in (("warn10", 600), ("warn5", 300)):
                if stamp(at["end"]) - stamp(at[cue]) != before:
                    lost.append(f"{cue} at {at[cue]}, end at {at['end']}")
        growth = {p: (last[p] - first[p]) / 1024 for p in pids if first[p] and last[p]}
        for p, mb in growth.items():
            if mb >= 5:
                lost.append(f"pid {p} grew {mb:.1f} MB")
        figures = ", ".join(f"{mb:+.1f} MB" for mb in growth.values()) + " (minute 20 to 179)"
        row("three-hour practice at 60x", f"cues {cues}; memory app, web: {figures}", 1, "; ".join(lost))
    finally:
        app.stop()


def away_from_a_whole_minute():
    """Waits until the next whole minute of the clock, which may change the minutes shown, is more
    than ten seconds away."""
    while time.localtime().tm_sec >= 50:
        time.sleep(0.5)


def kill_capsule_repeatedly(app, phase, times):
    """Kills the capsule's web process `times` times; each time the corner must show what it showed,
    and settle there within 2 s (timed on a 50-frames-a-second recording)."""
    slowest, lost = 0.0, []
    for i in range(times):
        before = web_processes(app.proc.pid)
        if not before:
            lost.append("no web process")
            break
        away_from_a_whole_minute()
        recording = Recording()
        restarts = app.debug_log().count("캡슐 웹 프로세스 종료")
        killed = recording.frames_so_far() - 1
        for pid in before:
            os.kill(pid, signal.SIGKILL)
        restarted = wait_until(lambda: app.debug_log().count("캡슐 웹 프로세스 종료") > restarts
                               and set(web_processes(app.proc.pid)) - set(before), timeout=10, step=0.02)
        time.sleep(4)  # back and settled, with room to spare
        frames = recording.stop()
        took = settled_since(frames, killed) / FPS
        slowest = max(slowest, took)
        if not restarted:
            lost.append(f"kill {i + 1}: not reloaded")
        elif frames_differ(frames[killed], frames[-1]):
            lost.append(f"kill {i + 1}: back showing something else")
        elif took > 2.0:
            lost.append(f"kill {i + 1}: back after {took:.2f} s")
    row(f"capsule web process killed, {phase}", f"slowest return {slowest:.2f} s", times,
        "; ".join(lost) + ("" if app.alive() else " the application died"))


def minimize_capsule(app):
    """Chooses "작게 줄이기" in the capsule's own menu; true once the capsule has shrunk."""
    shown = grab(CORNER)
    point_at(1160, 60)
    time.sleep(0.5)  # the capsule takes clicks once the hover check has seen the pointer
    subprocess.run(["xdotool", "click", "3"], check=True)
    time.sleep(1)
    subprocess.run(["xdotool", "key", "Down", "Down", "Return"], check=True)
    point_at(300, 500)
    return wait_until(lambda: differing(shown, grab(CORNER)) > 2000, timeout=10)


def capsule_kills(times=20):
    """The capsule's web process killed again and again in each phase; back within 2 s each time.
    A real clock while counting, so the capsule's minutes stand still between kills."""
    from music import music_folder
    app = App()
    try:
        app.start_behind_slides().ready()
        empty = grab(CORNER)
        kill_capsule_repeatedly(app, "nothing shown", times)
        app.send("daveviduz://start?min=100&label=kill")
        wait_until(lambda: differing(empty, grab(CORNER)) > 2000)
        kill_capsule_repeatedly(app, "counting", times)
        if minimize_capsule(app):
            kill_capsule_repeatedly(app, "minimized", times)
        else:
            row("capsule web process killed, minimized", "the capsule's menu", "", "the capsule did not shrink")
        if [line["cue"] for line in app.moments()] != ["start"]:
            row("capsule web process killed, counting", "timer", "", f"timer changed: {app.cues()}")
    finally:
        app.stop()
    app = App()
    try:
        music_folder(app)
        app.start_behind_slides().ready()
        app.send("daveviduz://start?min=100&label=music")
        wait_until(lambda: app_streams(app.proc.pid), timeout=10)
        time.sleep(22)  # past the fade-in
        kill_capsule_repeatedly(app, "with music", times)
        if not app_streams(app.proc.pid):
            row("capsule web process killed, with music", "music", "", "the music stopped")
    finally:
        app.stop()
    app = App({"TAVI_TIMESCALE": "60"})
    try:
        app.start_behind_slides().ready()
        app.send("daveviduz://start?min=1")
        wait_until(lambda: "end" in app.cues(), timeout=30)
        time.sleep(3)  # past the end's ring
        kill_capsule_repeatedly(app, "ended", times)
    finally:
        app.stop()


def damaged_settings():
    app = App()
    try:
        app.start_behind_slides().ready()
        folder = os.path.join(app.env["XDG_CONFIG_HOME"], "DaveViduz")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "settings.json"), "wb") as f:
            f.write(os.urandom(4096))
        app.send("daveviduz://start?min=5")
        running = wait_until(lambda: app.cues() == ["start"])
        app.proc.terminate()
        app.proc.wait(10)
        app.start_behind_slides().ready()
        app.send("daveviduz://start?min=5")
        restarted = wait_until(lambda: app.cues() == ["start"])
        aside = [n for n in os.listdir(folder) if n.startswith("settings.json.damaged-")]
        lost = []
        if not running:
            lost.append("the timer stopped taking links")
        if not restarted:
            lost.append("no start after the restart")
        if not aside:
            lost.append("the damaged file was not set aside")
        row("settings.json replaced by garbage, then a restart", f"set aside: {len(aside)} file(s)", 1, "; ".join(lost))
    finally:
        app.stop()


def log_folder(kind):
    """The support folder unwritable (a read-only mount) or full (a tiny tmpfs filled up)."""
    app = App({"TAVI_TIMESCALE": "60"})
    mount = app.support
    try:
        os.makedirs(mount, exist_ok=True)
        opts = "size=64k" + (",ro" if kind == "unwritable" else "")
        if subprocess.run(["mount", "-t", "tmpfs", "-o", opts, "tavi-drill", mount]).returncode != 0:
            row(f"log folder {kind}", "needs root to mount", 0, "not run")
            return
        if kind == "full":
            with open(os.path.join(mount, "filler"), "wb") as f:
                try:
                    f.write(b"x" * 1024 * 1024)
                except OSError:
                    pass
        empty = grab(CORNER)
        app.start_behind_slides()
        ok = wait_until(lambda: bus_has_app(), timeout=15)
        app.send("daveviduz://start?min=2")
        # The capsule shows the timer where the log cannot; at 60x start and end pass in seconds.
        drawn = wait_until(lambda: differing(empty, grab(CORNER)) > 2000)
        time.sleep(3)
        alive = app.alive()
        app.send("daveviduz://start?min=1")
        time.sleep(1)
        lost = []
        if not ok or not alive or not app.alive():
            lost.append("the application died: " + app.app_output()[-300:])
        if not drawn:
            lost.append("no capsule for the practice")
        row(f"log folder {kind}", "practices ran while every log write failed", 2, "; ".join(lost))
    finally:
        app.stop()
        subprocess.run(["umount", mount], capture_output=True)


def bus_has_app():
    from desktop import KR_ID, bus_name_owned
    return bus_name_owned(KR_ID)


def session_bus_gone():
    """The session bus daemon ends while a practice runs: the timer counts on, the capsule draws."""
    pids_file = os.path.join(os.environ["HARNESS_DIR"], "pids")
    bus = [line.split()[1] for line in open(pids_file) if line.startswith("dbus ")]
    app = App({"TAVI_TIMESCALE": "60"})
    try:
        app.start_behind_slides().ready()
        empty = grab(CORNER)
        # Ten seconds at 60x: a slow machine still draws the capsule and loses the bus before the end.
        app.send("daveviduz://start?min=10&label=bus")
        wait_until(lambda: differing(empty, grab(CORNER)) > 2000)
        os.kill(int(bus[0]), signal.SIGTERM)
        time.sleep(1)
        before = grab(CORNER)
        early = "end" in app.cues()
        ended = wait_until(lambda: "end" in app.cues(), timeout=30)
        lost = []
        if not app.alive():
            lost.append("the application died: " + app.app_output()[-200:])
        if not ended:
            lost.append("the timer stopped counting: " + str(app.cues()))
        elif early:
            lost.append("not tried: the practice ended before the bus went")
        elif differing(before, grab(CORNER)) < 200:
            lost.append("the capsule did not redraw")
        row("session bus gone while running", "dbus-daemon ended mid-practice", 1, "; ".join(lost))
    finally:
        app.stop()


def app_streams(pid):
    """The application's playback streams: (sink-input id, sink id)."""
    out = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True).stdout
    streams = []
    for block in out.split("Sink Input #")[1:]:
        if f'application.process.id = "{pid}"' in block:
            sink = next(l.split(":")[1].strip() for l in block.splitlines() if l.strip().startswith("Sink:"))
            streams.append((block.split()[0], sink))
    return streams


def sink_id(name):
    for line in subprocess.run(["pactl", "list", "short", "sinks"], capture_output=True, text=True).stdout.splitlines():
        fields = line.split()
        if len(fields) > 1 and fields[1] == name:
            return fields[0]
    return None


def audio_output_swapped():
    """While folder music plays, the only output is removed and another one added."""
    from music import music_folder
    from desktop import Recorder
    from sound import read_mono
    app = App({"TAVI_TIMESCALE": "10"})  # a two-minute practice lasts 12 to 18 s
    try:
        music_folder(app)
        app.start_behind_slides().ready()
        app.send("daveviduz://start?min=2")
        playing = wait_until(lambda: app_streams(app.proc.pid), timeout=10)
        modules = subprocess.run(["pactl", "list", "short", "modules"], capture_output=True, text=True).stdout
        null_sink = next(l.split()[0] for l in modules.splitlines() if "sink_name=testsink" in l)
        subprocess.run(["pactl", "unload-module", null_sink], check=True)
        subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=drill", "rate=48000", "channels=2"],
                       check=True, capture_output=True)
        subprocess.run(["pactl", "set-default-sink", "drill"], check=True)
        new_sink = sink_id("drill")
        moved = wait_until(lambda: any(sink == new_sink for _, sink in app_streams(app.proc.pid)), timeout=10)
        recording = os.path.join(app.home, "drill.wav")
        recorder = subprocess.Popen(["parec", "-d", "drill.monitor", "--file-format=wav", recording])
        ended = wait_until(lambda: "end" in app.cues(), timeout=30)
        time.sleep(3)  # the end sound
        recorder.terminate()
        recorder.wait(5)
        lost = []
        if not playing:
            lost.append("no music before the swap")
        if not moved:
            lost.append("the music did not go on: " + app.debug_log()[-300:])
        if not ended:
            lost.append("the timer did not end: " + str(app.cues()))
        rate, samples = read_mono(recording)
        heard = max((abs(v) for v in samples), default=0)
        # The music has stopped at the end; what plays after it is the end sound.
        end_sound = max((abs(v) for v in samples[-int(2.8 * rate):]), default=0)
        if heard < 0.05:
            lost.append("nothing heard on the new output")
        if end_sound < 0.02:
            lost.append("no end sound on the new output")
        if not app.alive():
            lost.append("the application died")
        row("audio output removed and another added",
            f"music moved to the new output: {bool(moved)}, peak {heard:.2f}, end sound peak {end_sound:.2f}",
            1, "; ".join(lost))
    finally:
        app.stop()


class FakeYouTube:
    """YouTube's player script as the stand-in of the unit tests plays it, on loopback, with a
    tone for every video to play."""

    VIDEO = "vidBBBBBBB1"

    def __init__(self, folder):
        from music import write_tone
        tone = os.path.join(folder, "tone.wav")
        write_tone(tone, seconds=5.0)
        stand_in = os.path.join(os.environ["TAVI_SOURCE_DIR"], "tests", "data", "fake-iframe-api.js")
        with open(stand_in, "rb") as script, open(tone, "rb") as sound:
            files = {"/iframe_api": ("text/javascript", b"window.fakeMedia = '/tone.wav';\n" + script.read()),
                     "/tone.wav": ("audio/wav", sound.read())}

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                kind, body = files.get(self.path.split("?")[0], ("text/plain", b""))
                self.send_response(200 if body else 404)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.host = f"127.0.0.1:{self.server.server_address[1]}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def replayed_start(log):
    """The start second of the first load replayed on a new player page in this part of the log."""
    found = re.search(r"replay load\('[^']*', [^,]*, (\d+), \d+\)", log)
    return int(found.group(1)) if found else None


def app_streams_of(pids):
    return [stream for pid in pids for stream in app_streams(pid)]


def player_killed(times=5):
    """YouTube music plays and the player's web process is killed: the music comes back, where it was."""
    app = App()
    youtube = FakeYouTube(app.home)
    app.env["TAVI_TEST_WEB_HOST"] = youtube.host
    config = os.path.join(app.env["XDG_CONFIG_HOME"], "DaveViduz")
    os.makedirs(config)
    with open(os.path.join(config, "settings.json"), "w") as f:
        json.dump({"music.video": FakeYouTube.VIDEO}, f)
    lost, places = [], []
    try:
        app.start_behind_slides().ready()
        app.send("daveviduz://start?min=30&label=music")
        if not wait_until(lambda: "player state 1" in app.debug_log(), timeout=30):
            lost.append("the music never played: " + app.debug_log()[-300:])
        noted = 0  # where the video was when it came back last
        for i in range(0 if lost else times):
            time.sleep(12)  # past two notes of the place
            # The player's page is the one that plays.
            player = [pid for pid in web_processes(app.proc.pid) if app_streams(pid)]
            if not player:
                lost.append(f"kill {i + 1}: no player process")
                break
            killed_at = len(app.debug_log())
            for pid in player:
                os.kill(pid, signal.SIGKILL)
            back = wait_until(lambda: "player state 1" in app.debug_log()[killed_at:]
                              and app_streams_of(web_processes(app.proc.pid)), timeout=30)
            start = replayed_start(app.debug_log()[killed_at:])
            places.append(start)
            if not back:
                lost.append(f"kill {i + 1}: the music did not come back")
            # Twelve seconds played since it came back; the place is noted every five.
            if start is None or not noted + 12 - 6 <= start <= noted + 14:
                lost.append(f"kill {i + 1}: came back at {start} s, having come back at {noted} s 12 s before")
            noted = start or noted
        if [line["cue"] for line in app.moments()] != ["start"]:
            lost.append(f"the timer changed: {app.cues()}")
        if not app.alive():
            lost.append("the application died")
        row("player web process killed while YouTube music plays",
            f"came back at second {', '.join(str(p) for p in places)}", len(places), "; ".join(lost))
    finally:
        app.stop()
        youtube.close()


DRILLS = {"practice": three_hour_practice, "kills": capsule_kills, "settings": damaged_settings,
          "logfull": lambda: log_folder("full"), "logro": lambda: log_folder("unwritable"),
          "bus": session_bus_gone, "audio": audio_output_swapped, "player": player_killed}

if __name__ == "__main__":
    names = sys.argv[1:] or list(DRILLS)
    for name in names:
        try:
            DRILLS[name]()
        except Exception as error:  # a drill that breaks is a finding too
            row(name, "the drill broke", "", repr(error))
    sys.exit(1 if any(lost for *_, lost in ROWS) else 0)
