"""Drives the real application on the headless desktop: starts it with its own folders,
sends links through a second process, presses keys, reads its logs and records the sound."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from xclient import XTest

BUILD = os.environ.get("TAVI_BUILD_DIR", os.path.join(os.path.dirname(__file__), "../../build"))
APP = os.path.join(BUILD, "bin", "daveviduz")
KR_ID = os.environ.get("TAVI_KR_BUNDLE_ID", "kr.daveviduz.timer")


def wait_until(predicate, timeout=15.0, step=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


def bus_name_owned(name):
    r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                        "--object-path", "/org/freedesktop/DBus",
                        "--method", "org.freedesktop.DBus.NameHasOwner", name],
                       capture_output=True, text=True)
    return "true" in r.stdout


def xdotool_window(command):
    """The window an xdotool query names, or None."""
    r = subprocess.run(["xdotool", command], capture_output=True, text=True)
    return int(r.stdout.strip()) if r.returncode == 0 and r.stdout.strip() else None


def active_window():
    return xdotool_window("getactivewindow")


def focused_window():
    """The window that holds the X input focus, where a key press goes; the window manager may name
    a window active a moment before it gives it the focus."""
    return xdotool_window("getwindowfocus")


def key(combo):
    subprocess.run(["xdotool", "key", "--clearmodifiers", combo], check=True)


def point_at(x, y):
    """Moves the pointer there as a mouse would, so that the capsule's hover tracking sees it."""
    client = XTest()
    try:
        client.point_at(x, y)
    finally:
        client.close()


class App:
    """One running instance with private XDG folders."""

    def __init__(self, env=None, program=APP):
        self.home = tempfile.mkdtemp(prefix="tavi-it-")
        self.env = dict(os.environ)
        for var, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                         ("XDG_CACHE_HOME", "cache")):
            path = os.path.join(self.home, sub)
            os.makedirs(path)
            self.env[var] = path
        # Outside web services are never reached: their hosts point at a closed loopback port.
        self.env["TAVI_TEST_WEB_HOST"] = "127.0.0.1:9"
        self.env.update(env or {})
        global_edition = self.env.get("TAVI_TEST_EDITION") == "global"
        folder = "app.velmora.timer" if global_edition else "DaveViduz"
        self.scheme = "velmora" if global_edition else "daveviduz"
        self.support = os.path.join(self.env["XDG_DATA_HOME"], folder)
        self.program = program
        self.proc = None

    def start(self, *links, wait_for_bus=True):
        self.output = open(os.path.join(self.home, "app.log"), "wb")
        self.proc = subprocess.Popen([self.program, *links], env=self.env, stdout=self.output,
                                     stderr=subprocess.STDOUT)
        if wait_for_bus:
            assert wait_until(lambda: bus_name_owned(KR_ID) or self.proc.poll() is not None), \
                "the application did not take its bus name"
            assert self.proc.poll() is None, self.app_output()
        return self

    def start_behind_slides(self):
        """Starts as a slide link would start it (with a link that changes nothing), so the timer
        window stays closed and the screen holds only what the capsule draws."""
        return self.start(self.scheme + "://finish")

    def ready(self):
        """Waits until links run (the launch is complete), leaving no practice behind.
        The practice is long enough that no cue of its own (an end, a warning) can reach the
        lecture log between clearing it and the finish taking effect, even at a fast timescale."""
        self.send(self.scheme + "://start?min=30")
        assert wait_until(lambda: self.cues()), "no lecture-log line after a start link"
        self.send(self.scheme + "://finish")
        self.clear_lecture()
        return self

    def send(self, *links, timeout=10):
        return subprocess.run([self.program, *links], env=self.env, capture_output=True,
                              timeout=timeout)

    def file(self, name):
        try:
            with open(os.path.join(self.support, name), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def debug_log(self):
        return self.file("debug.log")

    def lecture(self):
        return [json.loads(line) for line in self.file("lecture-log.jsonl").splitlines() if line]

    def cues(self):
        return [line["cue"] for line in self.lecture()]

    def moments(self):
        """The lecture log without its warnings: a practice of ten minutes or more may get its
        ten-minute warning at whichever whole minute of the clock comes while a test runs."""
        return [line for line in self.lecture() if not line["cue"].startswith("warn")]

    def clear_lecture(self):
        try:
            os.remove(os.path.join(self.support, "lecture-log.jsonl"))
        except FileNotFoundError:
            pass

    def app_output(self):
        with open(os.path.join(self.home, "app.log"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def end(self):
        """Ends the process as a logout would, leaving its folders for the next start."""
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.proc:
            self.output.close()
        wait_until(lambda: not bus_name_owned(KR_ID), timeout=5)

    def stop(self):
        self.end()
        shutil.rmtree(self.home, ignore_errors=True)


class OtherWindow:
    """A window of another process that holds the keyboard focus, like a slide show."""

    def __init__(self, *options):
        self.proc = subprocess.Popen([os.path.join(BUILD, "bin", "test_window"), "slides", *options],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.xid = int(self.proc.stdout.readline().strip(), 0)
        subprocess.run(["xdotool", "windowactivate", "--sync", str(self.xid)], check=False)
        assert wait_until(lambda: active_window() == self.xid), "the other window took no focus"

    def title(self):
        r = subprocess.run(["xdotool", "getwindowname", str(self.xid)], capture_output=True, text=True)
        return r.stdout.strip()

    def close(self):
        self.proc.stdin.close()  # the window quits when its input closes
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()


class Recorder:
    """Records the null sink's monitor into a WAV file."""

    def __init__(self, path):
        self.path = path
        self.proc = subprocess.Popen(["parec", "-d", "testsink.monitor", "--file-format=wav",
                                      "--latency-msec=20", path])
        time.sleep(0.3)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(5)


class AppTestCase(unittest.TestCase):
    env = None

    def setUp(self):
        self.app = App(self.env)
        self.addCleanup(self.app.stop)
