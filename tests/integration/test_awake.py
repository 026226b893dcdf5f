import os
import subprocess

from desktop import BUILD, AppTestCase, wait_until


def gdbus_call(method, *args):
    r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.ScreenSaver",
                        "--object-path", "/org/freedesktop/ScreenSaver",
                        "--method", "org.freedesktop.ScreenSaver." + method, *args],
                       capture_output=True, text=True, check=True)
    return r.stdout


def screen_saver_calls():
    """(member, cookie) of every Inhibit and UnInhibit the screen saver received."""
    text = gdbus_call("GetCalls")
    calls = []
    for part in text.split("('")[1:]:
        member, rest = part.split("', ", 1)
        cookie = int(rest.split(",", 1)[0].replace("uint32", "").strip())
        if member.startswith("org.freedesktop.ScreenSaver."):
            calls.append((member.rsplit(".", 1)[1], cookie))
    return calls


class AwakeTest(AppTestCase):
    def setUp(self):
        super().setUp()
        self.fake = subprocess.Popen([os.path.join(BUILD, "bin", "FakeScreenSaver")],
                                     stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.fake.wait, 5)
        self.addCleanup(self.fake.terminate)
        self.assertEqual(self.fake.stdout.readline().strip(), "READY")

    def ready(self):
        """The application is ready, and the practice that readied it has let the screen saver go:
        that release travels on the bus after the finish link has returned."""
        self.app.start().ready()
        self.assertTrue(wait_until(lambda: [m for m, _ in screen_saver_calls()[-1:]] == ["UnInhibit"]))

    def test_the_screen_saver_is_held_while_the_timer_is_shown(self):
        self.ready()
        before = len(screen_saver_calls())
        self.app.send("daveviduz://start?min=10")
        self.assertTrue(wait_until(lambda: len(screen_saver_calls()) == before + 1))
        self.assertIn("DaveViduz practice running", gdbus_call("GetCalls"))
        member, cookie = screen_saver_calls()[-1]
        self.assertEqual(member, "Inhibit")
        self.app.send("daveviduz://adjust?min=1")
        self.app.send("daveviduz://finish")
        self.assertTrue(wait_until(lambda: screen_saver_calls()[-1] == ("UnInhibit", cookie)))
        self.assertEqual(len(screen_saver_calls()), before + 2)

    def test_a_refused_inhibit_is_asked_again_on_the_next_change(self):
        self.ready()
        gdbus_call("SetRefuse", "true")
        before = len(screen_saver_calls())
        self.app.send("daveviduz://start?min=10")
        self.assertTrue(wait_until(lambda: len(screen_saver_calls()) > before))
        gdbus_call("SetRefuse", "false")
        self.app.send("daveviduz://adjust?min=1")
        self.assertTrue(wait_until(lambda: any(m == "Inhibit" and c != 0
                                               for m, c in screen_saver_calls()[before:])))
