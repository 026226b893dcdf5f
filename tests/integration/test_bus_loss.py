import subprocess
import tempfile
import unittest

from desktop import KR_ID, App, wait_until
from screen import CORNER, differing, grab


def owns_name(address):
    r = subprocess.run(["gdbus", "call", "--address", address, "--dest", "org.freedesktop.DBus",
                        "--object-path", "/org/freedesktop/DBus", "--method",
                        "org.freedesktop.DBus.NameHasOwner", KR_ID], capture_output=True, text=True)
    return "true" in r.stdout


class SessionBusLossTest(unittest.TestCase):
    def test_the_timer_counts_on_and_the_capsule_draws_after_the_session_bus_ends(self):
        folder = tempfile.TemporaryDirectory(prefix="tavi-bus-")
        self.addCleanup(folder.cleanup)
        # A bus of the test's own: the desktop's bus serves the other tests.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                                "--address=unix:dir=" + folder.name], stdout=subprocess.PIPE, text=True)
        self.addCleanup(bus.stdout.close)
        self.addCleanup(bus.wait)
        self.addCleanup(bus.terminate)
        address = bus.stdout.readline().strip()
        app = App({"DBUS_SESSION_BUS_ADDRESS": address, "TAVI_TIMESCALE": "60"})
        self.addCleanup(app.stop)
        app.start("daveviduz://finish", wait_for_bus=False)  # the timer window stays closed
        self.assertTrue(wait_until(lambda: owns_name(address)), app.app_output())
        app.ready()
        empty = grab(CORNER)
        app.send("daveviduz://start?min=40&label=bus")  # forty seconds at sixty times the speed
        self.assertTrue(wait_until(lambda: differing(empty, grab(CORNER)) > 2000), "no capsule")

        bus.terminate()
        bus.wait(10)
        counting = grab(CORNER)
        self.assertNotIn("end", app.cues(), "the practice ended before the bus did")
        self.assertTrue(wait_until(lambda: "end" in app.cues(), timeout=120), app.app_output())
        self.assertTrue(app.alive(), app.app_output())
        self.assertTrue(wait_until(lambda: differing(counting, grab(CORNER)) > 200),
                        "the capsule stopped drawing")
        self.assertTrue(app.alive())
