import os
import subprocess
import time
import unittest

from desktop import BUILD, AppTestCase, wait_until


class SystemBus:
    """A private bus standing in for the system bus, with a fake login manager on it."""

    def __init__(self):
        r = subprocess.run(["dbus-daemon", "--session", "--fork", "--nopidfile", "--print-address=1",
                            "--print-pid=1"], capture_output=True, text=True, check=True)
        self.address, pid = r.stdout.split()[:2]
        self.pid = int(pid)
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        self.logind = subprocess.Popen([os.path.join(BUILD, "bin", "FakeLogind")], env=env,
                                       stdout=subprocess.PIPE, text=True)
        assert self.logind.stdout.readline().strip() == "READY"

    def prepare_for_sleep(self, going):
        subprocess.run(["gdbus", "call", "--address", self.address, "--dest", "org.freedesktop.login1",
                        "--object-path", "/org/freedesktop/login1",
                        "--method", "org.freedesktop.login1.Manager.EmitPrepareForSleep",
                        "true" if going else "false"], check=True, capture_output=True)

    def close(self):
        self.logind.terminate()
        self.logind.wait(5)
        os.kill(self.pid, 15)


class WakeTest(AppTestCase):
    def setUp(self):
        self.bus = SystemBus()
        self.addCleanup(self.bus.close)
        self.env = {"DBUS_SYSTEM_BUS_ADDRESS": self.bus.address}
        super().setUp()

    def test_waking_from_sleep_resyncs_the_timer(self):
        self.app.start().ready()
        self.app.send("daveviduz://start?min=20")
        self.assertTrue(wait_until(lambda: self.app.cues() == ["start"]))
        self.bus.prepare_for_sleep(True)
        self.bus.prepare_for_sleep(False)
        self.assertTrue(wait_until(lambda: self.app.debug_log().count("잠에서 깨어남") == 1))
        self.assertTrue(self.app.alive())

    def test_setting_the_system_clock_resyncs_the_timer(self):
        self.app.start().ready()
        try:
            # Set to the time it already shows: the kernel reports a setting all the same.
            time.clock_settime(time.CLOCK_REALTIME, time.clock_gettime(time.CLOCK_REALTIME))
        except PermissionError:
            raise unittest.SkipTest("setting the clock needs CAP_SYS_TIME")
        self.assertTrue(wait_until(lambda: "시스템 시계 바뀜" in self.app.debug_log()))
        self.assertTrue(self.app.alive())
